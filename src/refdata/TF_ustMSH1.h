// The dipsticks window: the dipsticks of one console, their radio settings and the current one.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;

namespace zire::ui { class RowList; }

class TF_ustMSH1 : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_ustMSH1(QWidget *parent = nullptr);

    // Set by the opener before showing.
    int ConsoleKey = 0;    // KODP of the console whose dipsticks are shown
    int FromMainMenu = 1;  // 1: main menu or start-up (the window chooses the dipstick); 0: consoles window

    // Edit mode enables the entry fields and buttons; view mode disables them.
    void setEditMode(bool edit);
    bool editMode() const;
    // The console's address in the heading (Label4).
    void setConsoleAddress(int address);
    // Everything an opener sets, in one call.
    void prepare(int console_key, int console_address, bool from_main_menu, bool edit);

    void FormShow() override;
    bool FormCloseQuery() override;

    void Button1Click();   // "Добавить"
    void Button2Click();   // "Удалить"
    void DBGrid1MouseUp(Qt::MouseButton button);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    QLineEdit *Edit1;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
    QCheckBox *CheckBox1;
    QPushButton *Button1, *Button2, *Button3;
    zire::ui::RowList *DBGrid1;

private:
    void openList();
    void keys();
};

// The one dipsticks window of the program, created on first use.
TF_ustMSH1 *F_ustMSH1();
