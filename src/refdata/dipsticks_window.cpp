// Dipsticks window: adding, soft deleting and marking the current dipstick of a console.
#include "dipsticks_window.h"

#include "database.h"
#include "keys.h"
#include "messages.h"
#include "state.h"
#include "list_window.h"
#include "row_list.h"
#include "consoles_common.h"
#include "dipsticks_store.h"
#include "widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using zire::refdata::db_work;
using zire::ui::int_of;
using zire::ui::named;
using zire::ui::refuse;
using zire::ui::show_message;

namespace zire::refdata {

// Builds the window once. The heading, the field grid, the list and the button row stack
// vertically, and the buttons and the list's mouse release are wired. Anything that differs per
// showing comes from prepare() and prepareToShow().
DipsticksWindow::DipsticksWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_ustMSH1"), parent)
{
    setWindowTitle(QStringLiteral("Установки  для метрoштоков"));

    consoleAddressCaption = named<QLabel>("Label3", QStringLiteral("Адрес пульта опeратора :"), this);
    consoleAddressLabel = named<QLabel>("Label4", this);

    numberCaption = named<QLabel>("Label1", QStringLiteral("№ метрoштока :"), this);
    numberEdit = named<QLineEdit>("Edit1", this);
    // With digits_only set in setUpKeys, at most nine digits can be typed, so toLongLong in
    // addDipstick always fits and the line_number_max check sees the real value.
    numberEdit->setMaxLength(9);
    channelCaption = named<QLabel>("Label2", QStringLiteral("Частота канала :"), this);
    channelCombo = named<QComboBox>("ComboBox1", this);
    // addDipstick stores the chosen text as a number, so these items are the stored channels 1 to
    // 4, the range mayClose checks.
    channelCombo->addItems({"1", "2", "3", "4"});
    powerCaption = named<QLabel>("Label6", QStringLiteral("Мощность передатчика :"), this);
    powerCombo = named<QComboBox>("ComboBox2", this);
    powerCombo->addItems({"0", "1", "2", "3"});
    versionCaption = named<QLabel>("Label7", QStringLiteral("Версия ПУ :"), this);
    versionCombo = named<QComboBox>("ComboBox3", this);
    // Here the index, not the text, is stored: 0 with the density meter, 1 without.
    versionCombo->addItems({QStringLiteral("0 (с плотномером)"), QStringLiteral("1(без плотномера)")});
    // No choice is shown at start; addDipstick refuses while any of the three is still at -1.
    for (QComboBox *c : {channelCombo, powerCombo, versionCombo})
        c->setCurrentIndex(-1);
    currentBox = named<QCheckBox>("CheckBox1", QStringLiteral("текущий "), this);

    listCaption = named<QLabel>("Label5", QStringLiteral("№ метрoштоков: "), this);
    dipstickList = new ui::RowList(QStringLiteral("DBGrid1"),
                          dipstick_columns(QStringLiteral("№  метрoштока"), QStringLiteral("с плотномером")), this);
    dipstickList->setTypingSearches(false); // typing never moves the cursor

    addButton = named<QPushButton>("Button1", QStringLiteral("Добавить"), this);
    deleteButton = named<QPushButton>("Button2", QStringLiteral("Удалить"), this);
    exitButton = named<QPushButton>("Button3", QStringLiteral("Выход"), this);

    auto *heading = new QHBoxLayout;
    heading->addWidget(consoleAddressCaption);
    heading->addWidget(consoleAddressLabel);
    heading->addStretch();
    auto *fields = new QGridLayout;
    fields->addWidget(numberCaption, 0, 0);
    fields->addWidget(numberEdit, 0, 1);
    fields->addWidget(channelCaption, 1, 0);
    fields->addWidget(channelCombo, 1, 1);
    fields->addWidget(powerCaption, 2, 0);
    fields->addWidget(powerCombo, 2, 1);
    fields->addWidget(versionCaption, 3, 0);
    fields->addWidget(versionCombo, 3, 1);
    fields->addWidget(currentBox, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    auto *all = new QVBoxLayout(this);
    all->addLayout(heading);
    all->addLayout(fields);
    all->addWidget(listCaption);
    all->addWidget(dipstickList, 1);
    all->addLayout(buttons);
    resize(560, 460);

    connect(addButton, &QPushButton::clicked, this, &DipsticksWindow::addDipstick);
    connect(deleteButton, &QPushButton::clicked, this, &DipsticksWindow::deleteDipstick);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    // RowList reports the released mouse button; markCurrentDipstickOnRightClick ignores all but
    // the right one.
    connect(dipstickList, &ui::RowList::mouseReleased, this, &DipsticksWindow::markCurrentDipstickOnRightClick);
    setUpKeys();
}

void DipsticksWindow::setUpKeys()
{
    ui::digits_only(numberEdit);
    // Enter and Down go forward through the fields and stop at "текущий ";
    // Up goes back, from the first field round to "текущий ".
    const QList<QWidget *> fields = {numberEdit, channelCombo, powerCombo, versionCombo, currentBox};
    for (int i = 0; i < fields.size(); ++i) {
        // The last field (currentBox) has no next, so Enter and Down stop there.
        QWidget *next = i + 1 < fields.size() ? fields[i + 1] : nullptr;
        // Wraps backwards: with five fields, i = 0 gives (0 + 5 - 1) % 5 = 4, the check box.
        QWidget *previous = fields[(i + fields.size() - 1) % fields.size()];
        const bool list = qobject_cast<QComboBox *>(fields[i]) != nullptr;
        ui::on_every_key(fields[i], [next, previous, list](QKeyEvent *e) {
            switch (e->key()) {
            case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Down:
                if (next)
                    next->setFocus();
                return true;
            case Qt::Key_Up:
                previous->setFocus();
                return true;
            default:
                // The lists take no typing: the choice is made with the mouse.
                return list && !ui::passes_through_list(e->key());
            }
        });
    }
}

// The list and Выход stay enabled in both modes, so view mode can still browse and close.
void DipsticksWindow::setEditMode(bool edit)
{
    // The version list stays enabled: nothing is stored from it without "Добавить".
    for (QWidget *w : std::initializer_list<QWidget *>{numberEdit, channelCombo, powerCombo, currentBox,
                                                       addButton, deleteButton})
        w->setEnabled(edit);
}

// No separate flag: the mode is read back from the add button, which setEditMode always switches.
bool DipsticksWindow::editMode() const { return addButton->isEnabled(); }

void DipsticksWindow::setConsoleAddress(int address) { consoleAddressLabel->setText(QString::number(address)); }

// Must run before the window is shown: prepareToShow loads the list of consoleKey, and mayClose
// uses fromMainMenu to decide whether closing chooses a dipstick.
void DipsticksWindow::prepare(int console_key, int console_address, bool from_main_menu, bool edit)
{
    consoleKey = console_key;
    fromMainMenu = from_main_menu;
    setConsoleAddress(console_address);
    setEditMode(edit);
}

void DipsticksWindow::loadDipsticks() { dipstickList->load(live_dipsticks(consoleKey), "TEK", 1); }

void DipsticksWindow::prepareToShow()
{
    numberEdit->clear();
    channelCombo->setCurrentIndex(-1);
    versionCombo->setCurrentIndex(-1);
    // In view mode the field is disabled and gets no focus.
    if (numberEdit->isEnabled())
        numberEdit->setFocus();
    // The dipstick count is refreshed before the list is reloaded; a DbError is shown as a
    // message.
    db_work([this] {
        refresh_dipstick_count();
        loadDipsticks();
    });
    // Logs the number and version held in state.link.dipstick as the values on entry.
    log_settings(QStringLiteral("Вход в установки для метрштока.Данные при входе:\n"), std::nullopt,
                 state.link.dipstick.number, state.link.dipstick.version);
}

void DipsticksWindow::addDipstick()
{
    // Parsed before the empty check; empty text gives 0 but is refused just below.
    const qint64 number = numberEdit->text().toLongLong();
    if (numberEdit->text().isEmpty()) {
        refuse(QStringLiteral("Введите № метрштока"), numberEdit);
        return;
    }
    if (channelCombo->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите частоту канала"), channelCombo);
        return;
    }
    if (powerCombo->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите мощность передатчика"), powerCombo);
        return;
    }
    if (versionCombo->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите версию ПУ"), versionCombo);
        return;
    }
    // Checked only after every field is filled, so the user fixes empty fields first.
    if (number > line_number_max) {
        refuse(QStringLiteral("Номер метрoштока не может быть больше 65535!"), numberEdit);
        return;
    }
    // db_work returns false on a DbError; the entries then stay in the fields so the user can
    // retry.
    const bool added = db_work([this, number] {
        // Channel and power are stored as their shown numbers, the version as its index; the check
        // box says whether the new dipstick is the current one.
        add_dipstick({consoleKey, int(number), channelCombo->currentText().toInt(), powerCombo->currentText().toInt(),
                      versionCombo->currentIndex(), currentBox->isChecked()});
        refresh_dipstick_count();
        loadDipsticks();
    });
    if (!added)
        return;
    // Only after a successful add: the power list is reset here too, while the check box keeps its
    // state.
    numberEdit->clear();
    channelCombo->setCurrentIndex(-1);
    powerCombo->setCurrentIndex(-1);
    versionCombo->setCurrentIndex(-1);
    numberEdit->setFocus();
}

void DipsticksWindow::deleteDipstick()
{
    // Nothing happens on an empty list; the key is read from the KODMS field of the row under the
    // cursor.
    const QSqlRecord *row = dipstickList->current();
    if (!row)
        return;
    const int key = int_of(*row, "KODMS");
    db_work([this, key] {
        delete_dipstick(key);
        refresh_dipstick_count();
        loadDipsticks();
    });
}

void DipsticksWindow::markCurrentDipstickOnRightClick(Qt::MouseButton button)
{
    // Marking needs edit mode, a row to mark and the right button; other releases do nothing.
    if (!editMode() || dipstickList->isEmpty() || button != Qt::RightButton)
        return;
    // Copied out of the list; the lambda takes this copy by reference, which holds because db_work
    // runs it before returning.
    const QSqlRecord row = *dipstickList->current();
    db_work([this, &row] {
        if (mark_current_dipstick(row, consoleKey) != Marking::NoNumber)
            loadDipsticks();
    });
}

// Returning false keeps the window open. Empty values are filled first. In edit mode the rules are
// checked in order and the first one with a faulty dipstick is reported, so a row with no number
// and bad power shows only the number message.
bool DipsticksWindow::mayClose()
{
    try {
        fill_empty_dipstick_values();
        if (editMode()) {
            const std::pair<DipstickFault, QString> rules[] = {
                {DipstickFault::NoNumber, QStringLiteral("Значение № метроштока не может быть пустым")},
                {DipstickFault::PowerOutOfRange, QStringLiteral("Значение мощности должно находится между 0 и 3")},
                {DipstickFault::ChannelOutOfRange, QStringLiteral("Значение частоты канала  должно находится между 1 и 4")},
            };
            for (const auto &[fault, text] : rules)
                if (first_faulty_dipstick(fault)) {
                    show_message(text);
                    dipstickList->setFocus();
                    return false;
                }
        }
        // From the main menu or start-up, closing chooses the console's current dipstick into
        // state.chosen.dipstick and logs it; from the consoles window nothing is chosen.
        if (fromMainMenu) {
            const auto current = current_dipstick_at_dipsticks_close(consoleKey);
            if (!current) {
                show_message(QStringLiteral("Хотя бы один № метрштока должен быть текущим"));
                // View mode offers no way to mark one, so it reports and lets go.
                if (editMode())
                    return false;
            } else {
                state.chosen.dipstick = *current;
                log_settings(QStringLiteral("Выход из установок для метрштока.Данные при выходе:\n"), std::nullopt,
                             state.chosen.dipstick.number, state.chosen.dipstick.version);
            }
        }
    } catch (const DbError &e) {
        // A broken connection must not hold the window open; the chosen values stay as they were.
        show_message(db_problem_message(e.text()));
    }
    // Reached after every passed check and after a DbError alike, so the list is emptied on each
    // close.
    dipstickList->clear();
    return true;
}

DipsticksWindow *dipsticks_window()
{
    // Created without a parent on the first call and never deleted.
    static DipsticksWindow *window = new DipsticksWindow;
    return window;
}

} // namespace zire::refdata
