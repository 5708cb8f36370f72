// Consoles window: adding, soft deleting and marking the current console and dipstick;
// its close check leaves the chosen console and dipstick for the main window.
#include "consoles_window.h"

#include "dipsticks_window.h"
#include "database.h"
#include "keys.h"
#include "messages.h"
#include "paths.h"
#include "state.h"
#include "list_window.h"
#include "serial_ports.h"
#include "row_list.h"
#include "consoles_common.h"
#include "consoles_store.h"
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

ConsolesWindow::ConsolesWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_ustMSH"), parent)
{
    setWindowTitle(QStringLiteral("Установки для пульта оператора"));

    portCaption = named<QLabel>("Label2", QStringLiteral("COM - порт :"), this);
    portCombo = named<QComboBox>("ComboBox1", this);
    addressCaption = named<QLabel>("Label1", QStringLiteral("Адрес пульта оператора :"), this);
    addressEdit = named<QLineEdit>("Edit1", this);
    addressEdit->setMaxLength(9);
    powerCaption = named<QLabel>("Label4", QStringLiteral("Мощность трансивера :"), this);
    powerCombo = named<QComboBox>("ComboBox2", this);
    powerCombo->addItems({"0", "1", "2", "3"});
    powerCombo->setCurrentIndex(-1);
    currentBox = named<QCheckBox>("CheckBox1", QStringLiteral("Текущий"), this);
    hintCaption = named<QLabel>("Label3", QStringLiteral("Введите данные и нажмите <Добавить> или <Enter>"), this);

    consolesCaption = named<QLabel>("Label5", QStringLiteral("Адреса пульта оператора :"), this);
    consoleList = new ui::RowList(QStringLiteral("DBGrid1"),
        {{QStringLiteral("COM-порт"), [](const QSqlRecord &r) { return text_of(r, "PORT"); }},
         {QStringLiteral("Адрес пульта"), [](const QSqlRecord &r) { return text_of(r, "ADDR"); }},
         {QStringLiteral("Мощность трансивера"), [](const QSqlRecord &r) { return text_of(r, "POWERPK"); }},
         {QStringLiteral("Текущий"), [](const QSqlRecord &r) { return current_mark(r, "TEK_P"); }}},
        this);
    consoleList->setTypingSearches(false); // typing never moves the cursor

    dipsticksCaption = named<QLabel>("Label6", QStringLiteral("Номера метрoштоков для пульта c адресом :"), this);
    dipsticksConsoleAddressLabel = named<QLabel>("Label7", this);
    // The Latin "c" of "c плотномером" belongs to this window's list only.
    dipstickList = new ui::RowList(QStringLiteral("DBGrid2"),
                          dipstick_columns(QStringLiteral("№ метрoштока"), QStringLiteral("c плотномером")), this);
    dipstickList->setTypingSearches(false); // typing never moves the cursor

    addButton = named<QPushButton>("Button1", QStringLiteral("Добавить"), this);
    deleteButton = named<QPushButton>("Button3", QStringLiteral("Удалить"), this);
    dipsticksButton = named<QPushButton>("Button2", QStringLiteral("№ метрoштока"), this);
    exitButton = named<QPushButton>("Button5", QStringLiteral("Выход"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(portCaption, 0, 0);
    fields->addWidget(portCombo, 0, 1);
    fields->addWidget(addressCaption, 1, 0);
    fields->addWidget(addressEdit, 1, 1);
    fields->addWidget(powerCaption, 2, 0);
    fields->addWidget(powerCombo, 2, 1);
    fields->addWidget(currentBox, 3, 1);
    auto *dipsticks_heading = new QHBoxLayout;
    dipsticks_heading->addWidget(dipsticksCaption);
    dipsticks_heading->addWidget(dipsticksConsoleAddressLabel);
    dipsticks_heading->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(dipsticksButton);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    auto *all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addWidget(hintCaption);
    all->addWidget(consolesCaption);
    all->addWidget(consoleList, 1);
    all->addLayout(dipsticks_heading);
    all->addWidget(dipstickList, 1);
    all->addLayout(buttons);
    resize(620, 600);

    connect(addButton, &QPushButton::clicked, this, &ConsolesWindow::addConsole);
    connect(dipsticksButton, &QPushButton::clicked, this, &ConsolesWindow::showSelectedConsoleDipsticks);
    connect(deleteButton, &QPushButton::clicked, this, &ConsolesWindow::deleteConsole);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(consoleList, &ui::RowList::mouseReleased, this, &ConsolesWindow::markCurrentConsoleOnRightClick);
    connect(dipstickList, &ui::RowList::mouseReleased, this, &ConsolesWindow::markCurrentDipstickOnRightClick);
    connect(consoleList, &ui::RowList::cursorMoved, this, [this] { db_work([this] { followConsoleCursor(); }); });
    setUpKeys();
}

void ConsolesWindow::setUpKeys()
{
    ui::digits_only(addressEdit);
    // The port list changes with the arrows only; the power list with the mouse only.
    ui::on_every_key(portCombo, [this](QKeyEvent *e) {
        switch (e->key()) {
        case Qt::Key_Return: case Qt::Key_Enter:
            addressEdit->setFocus();
            return true;
        case Qt::Key_Up: case Qt::Key_Down:
            return false;
        default:
            return !ui::passes_through_list(e->key());
        }
    });
    ui::on_keys(addressEdit, [this](int key) {
        if (key != Qt::Key_Return)
            return false;
        powerCombo->setFocus();
        return true;
    });
    ui::on_every_key(powerCombo, [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            portCombo->setFocus();
            return true;
        }
        return !ui::passes_through_list(e->key());
    });
}

void ConsolesWindow::setEditMode(bool edit)
{
    for (QWidget *w : std::initializer_list<QWidget *>{addressEdit, portCombo, powerCombo, currentBox, addButton, dipsticksButton, deleteButton})
        w->setEnabled(edit);
}

bool ConsolesWindow::editMode() const { return addButton->isEnabled(); }

void ConsolesWindow::loadDipsticks(int console_key) { dipstickList->load(live_dipsticks(console_key)); }

// The dipsticks list follows the consoles list's cursor.
void ConsolesWindow::followConsoleCursor()
{
    const QSqlRecord *console = consoleList->current();
    if (!console) {
        dipstickList->clear();
        dipsticksConsoleAddressLabel->clear();
        return;
    }
    dipstickList->load(live_dipsticks(int_of(*console, "KODP")), "TEK", 1);
    dipsticksConsoleAddressLabel->setText(text_of(*console, "ADDR"));
}

void ConsolesWindow::loadConsoles()
{
    consoleList->load(live_consoles(), "TEK_P", 1);
    followConsoleCursor();
}

void ConsolesWindow::prepareToShow()
{
    portCombo->clear();
    portCombo->addItems(serial_port_names(ports_folder()));
    portCombo->setCurrentIndex(-1);
    dipsticksConsoleAddressLabel->clear();
    db_work([this] {
        refresh_console_count();
        refresh_dipstick_count();
        loadConsoles();
    });
    addressEdit->clear();
    if (portCombo->isEnabled())
        portCombo->setFocus();
    log_settings(QStringLiteral("Вход в установки для пульта оператора.Данные при входе:\n"), state.link.console.address,
                 state.link.dipstick.number, state.link.dipstick.version);
}

void ConsolesWindow::addConsole()
{
    const qint64 address = addressEdit->text().toLongLong();
    if (portCombo->currentIndex() < 0 || portCombo->currentText().isEmpty()) {
        refuse(QStringLiteral("Выберите СОМ-порт!"), portCombo);
        return;
    }
    if (addressEdit->text().isEmpty()) {
        refuse(QStringLiteral("Введите адрес пульта оператора"), addressEdit);
        return;
    }
    if (powerCombo->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите мощность пульта оператора"), powerCombo);
        return;
    }
    if (address > line_number_max) {
        refuse(QStringLiteral("Адрес ПУ не может быть больше 65535!"), addressEdit);
        return;
    }
    const bool added = db_work([this, address] {
        add_console(portCombo->currentText(), int(address), powerCombo->currentText().toInt(), currentBox->isChecked());
        refresh_console_count();
        loadConsoles();
    });
    if (!added)
        return;
    addressEdit->clear();
    powerCombo->setCurrentIndex(-1);
    portCombo->setCurrentIndex(-1);
    portCombo->setFocus();
}

void ConsolesWindow::showSelectedConsoleDipsticks()
{
    const QSqlRecord *console = consoleList->current();
    if (!console)
        return;
    const int key = int_of(*console, "KODP");
    DipsticksWindow *dipsticks = dipsticks_window();
    dipsticks->prepare(key, int_of(*console, "ADDR"), /*from_main_menu=*/false, /*edit=*/true);
    dipsticks->showModal();
    db_work([this, key] { dipstickList->load(live_dipsticks(key), "TEK", 1); });
}

void ConsolesWindow::deleteConsole()
{
    const QSqlRecord *console = consoleList->current();
    if (!console)
        return;
    const int key = int_of(*console, "KODP");
    db_work([this, key] {
        delete_console(key);
        refresh_console_count();
        refresh_dipstick_count();
        loadConsoles();
    });
}

void ConsolesWindow::markCurrentConsoleOnRightClick(Qt::MouseButton button)
{
    if (!editMode() || consoleList->isEmpty() || button != Qt::RightButton)
        return;
    const QSqlRecord row = *consoleList->current();
    if (int_of(row, "TEK_P") == 1)
        return;
    const int key = int_of(row, "KODP");
    db_work([this, key] {
        make_console_current(key);
        consoleList->load(live_consoles_after_marking(), "KODP", key);
        followConsoleCursor();
    });
}

void ConsolesWindow::markCurrentDipstickOnRightClick(Qt::MouseButton button)
{
    if (!editMode() || dipstickList->isEmpty() || button != Qt::RightButton || consoleList->isEmpty())
        return;
    const QSqlRecord row = *dipstickList->current();
    const int console_key = int_of(*consoleList->current(), "KODP");
    db_work([this, &row, console_key] {
        if (mark_current_dipstick(row, console_key) == Marking::Marked)
            loadDipsticks(console_key);
    });
}

bool ConsolesWindow::mayClose()
{
    // The user may end the program instead of mending the data.
    auto quit_or_stay = [] {
        if (!ui::ask_yes_no(QStringLiteral("Закрыть приложение?")))
            return false;
        state.quit_requested = true;
        return true;
    };
    // Puts the consoles list on a dipstick's console (its dipsticks list then
    // stands on the current one) and, when asked, the dipsticks list on the dipstick.
    auto show_dipstick = [this](const QSqlRecord &dipstick, bool on_the_dipstick) {
        if (consoleList->locate("KODP", int_of(dipstick, "KODP")))
            followConsoleCursor();
        if (on_the_dipstick)
            dipstickList->locate("KODMS", int_of(dipstick, "KODMS"));
        dipstickList->setFocus();
    };
    try {
        if (editMode()) {
            if (const auto row = first_faulty_dipstick(DipstickFault::NoNumber)) {
                show_message(QStringLiteral("Значение № метроштока не может быть пустым"));
                show_dipstick(*row, true);
                return quit_or_stay();
            }
            fill_empty_console_power();
            fill_empty_dipstick_values();
            const std::pair<DipstickFault, QString> dipstick_rules[] = {
                {DipstickFault::PowerOutOfRange, QStringLiteral("Значение мощности в таблице метрштоков должно находиться между 0 и 3")},
                {DipstickFault::ChannelOutOfRange, QStringLiteral("Значение частоты канала  должно находиться между 1 и 4")},
            };
            for (const auto &[fault, text] : dipstick_rules)
                if (const auto row = first_faulty_dipstick(fault)) {
                    show_message(text);
                    show_dipstick(*row, false);
                    return false;
                }
            if (first_console_with_bad_power()) {
                show_message(QStringLiteral("Значение мощности трансивера должно находится между 0 и 3"));
                return false;
            }
        }
        const auto current = current_console_at_close();
        if (!current) {
            show_message(QStringLiteral("Хотя бы один адрес пульта должен быть текущим"));
            return quit_or_stay();
        }
        state.chosen.console = *current;
        state.link.console.port = current->port;
        // No console was known yet: this one is the link's at once.
        if (state.link.console.key == 0)
            state.link.take_console(state.chosen.console);
        const auto current_stick = current_dipstick_at_consoles_close(state.chosen.console.key);
        if (!current_stick) {
            show_message(QStringLiteral("Хотя бы один № метрштока должен быть текущим"));
            return quit_or_stay();
        }
        if (current_stick->key == state.link.dipstick.key && current_stick->number == state.link.dipstick.number)
            // The console already holds this dipstick: only its row may have changed.
            state.link.dipstick = *current_stick;
        else
            state.chosen.dipstick = *current_stick;
    } catch (const DbError &e) {
        // A broken connection must not hold the window open; the chosen values stay as they were.
        show_message(db_problem_message(e.text()));
        consoleList->clear();
        dipstickList->clear();
        return true;
    }
    consoleList->clear();
    dipstickList->clear();
    log_settings(QStringLiteral("Выход из установок для пульта оператора.Данные при выходе:\n"), state.chosen.console.address,
                 state.chosen.dipstick.number, state.chosen.dipstick.version);
    return true;
}

ConsolesWindow *consoles_window()
{
    static ConsolesWindow *window = new ConsolesWindow;
    return window;
}

} // namespace zire::refdata
