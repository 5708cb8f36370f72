// The consoles window: consoles with their port, address and power, the current console.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;

namespace zire::ui { class RowList; }

namespace zire::refdata {

class ConsolesWindow : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit ConsolesWindow(QWidget *parent = nullptr);

    // Edit mode enables the entry fields and buttons; view mode disables them.
    void setEditMode(bool edit);
    bool editMode() const;

    void FormShow() override;
    bool FormCloseQuery() override;

    void addConsole(); // "Добавить"
    void editDipsticks(); // "№ метрoштока": the dipsticks of the selected console
    void deleteConsole(); // "Удалить"
    void markCurrentConsole(Qt::MouseButton button);
    void markCurrentDipstick(Qt::MouseButton button);

    QLabel *addressLabel, *portLabel, *hintLabel, *powerLabel, *consolesHeading, *dipsticksHeading, *dipsticksConsoleAddress;
    QLineEdit *addressEdit;
    QComboBox *portCombo, *powerCombo;
    QCheckBox *currentBox;
    QPushButton *addButton, *dipsticksButton, *deleteButton, *exitButton;
    zire::ui::RowList *consoleList, *dipstickList;

private:
    void loadConsoles();
    void followConsoleCursor();
    void loadDipsticks(int console_key);
    void setUpKeys();
};

// The one consoles window of the program, created on first use.
ConsolesWindow *consoles_window();

} // namespace zire::refdata
