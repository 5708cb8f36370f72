// The dipsticks window: the dipsticks of one console, their radio settings and the current one.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;

namespace zire::ui { class RowList; }

namespace zire::refdata {

class DipsticksWindow : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit DipsticksWindow(QWidget *parent = nullptr);

    // Set by the opener before showing.
    int consoleKey = 0;    // KODP of the console whose dipsticks are shown
    bool fromMainMenu = true; // main menu or start-up: closing chooses the dipstick; false from the consoles window

    // Edit mode enables the entry fields and buttons; view mode disables them.
    void setEditMode(bool edit);
    bool editMode() const;
    // The console's address in the heading (consoleAddressLabel).
    void setConsoleAddress(int address);
    // Everything an opener sets, in one call.
    void prepare(int console_key, int console_address, bool from_main_menu, bool edit);

    void prepareToShow() override;
    bool mayClose() override;

    void addDipstick(); // "Добавить"
    void deleteDipstick(); // "Удалить"
    void markCurrentDipstickOnRightClick(Qt::MouseButton button);

    QLabel *numberCaption, *channelCaption, *consoleAddressCaption, *consoleAddressLabel, *listCaption, *powerCaption, *versionCaption;
    QLineEdit *numberEdit;
    QComboBox *channelCombo, *powerCombo, *versionCombo;
    QCheckBox *currentBox;
    QPushButton *addButton, *deleteButton, *exitButton;
    zire::ui::RowList *dipstickList;

private:
    void loadDipsticks();
    void setUpKeys();
};

// The one dipsticks window of the program, created on first use.
DipsticksWindow *dipsticks_window();

} // namespace zire::refdata
