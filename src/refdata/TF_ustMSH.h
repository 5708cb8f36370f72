// The consoles window: consoles with their port, address and power, the current console.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;

namespace zire::ui { class RowList; }

class TF_ustMSH : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_ustMSH(QWidget *parent = nullptr);

    // Edit mode enables the entry fields and buttons; view mode disables them.
    void setEditMode(bool edit);
    bool editMode() const;

    void FormShow() override;
    bool FormCloseQuery() override;

    void Button1Click();   // "Добавить"
    void Button2Click();   // "№ метрoштока": the dipsticks of the selected console
    void Button3Click();   // "Удалить"
    void DBGrid1MouseUp(Qt::MouseButton button);
    void DBGrid2MouseUp(Qt::MouseButton button);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLineEdit *Edit1;
    QComboBox *ComboBox1, *ComboBox2;
    QCheckBox *CheckBox1;
    QPushButton *Button1, *Button2, *Button3, *Button5;
    zire::ui::RowList *DBGrid1, *DBGrid2;

private:
    void openConsoles();
    void consoleMoved();
    void openDipsticks(int console_key);
    void keys();
};

// The one consoles window of the program, created on first use.
TF_ustMSH *F_ustMSH();
