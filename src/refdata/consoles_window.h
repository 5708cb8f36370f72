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

    void prepareToShow() override;
    bool mayClose() override;

    void addConsole(); // "Добавить"
    void showSelectedConsoleDipsticks(); // "№ метрoштока": the dipsticks of the selected console
    void deleteConsole(); // "Удалить"
    void markCurrentConsoleOnRightClick(Qt::MouseButton button);
    void markCurrentDipstickOnRightClick(Qt::MouseButton button);

    QLabel *addressCaption, *portCaption, *hintCaption, *powerCaption, *consolesCaption, *dipsticksCaption, *dipsticksConsoleAddressLabel;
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
