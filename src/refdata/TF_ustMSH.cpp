// Consoles window: adding, soft deleting and marking the current console and dipstick;
// its close check leaves the chosen console and dipstick for the main window.
#include "TF_ustMSH.h"

#include "TF_ustMSH1.h"
#include "database.h"
#include "keys.h"
#include "messages.h"
#include "paths.h"
#include "state.h"
#include "refwindow.h"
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

using namespace zire;
using namespace zire::refdata;
using zire::refdata::db_work;
using zire::ui::int_of;
using zire::ui::named;
using zire::ui::refuse;
using zire::ui::show_message;

TF_ustMSH::TF_ustMSH(QWidget *parent) : ZDialog(QStringLiteral("TF_ustMSH"), parent)
{
    setWindowTitle(QStringLiteral("Установки для пульта оператора"));

    Label2 = named<QLabel>("Label2", QStringLiteral("COM - порт :"), this);
    ComboBox1 = named<QComboBox>("ComboBox1", this);
    Label1 = named<QLabel>("Label1", QStringLiteral("Адрес пульта оператора :"), this);
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(9);
    Label4 = named<QLabel>("Label4", QStringLiteral("Мощность трансивера :"), this);
    ComboBox2 = named<QComboBox>("ComboBox2", this);
    ComboBox2->addItems({"0", "1", "2", "3"});
    ComboBox2->setCurrentIndex(-1);
    CheckBox1 = named<QCheckBox>("CheckBox1", QStringLiteral("Текущий"), this);
    Label3 = named<QLabel>("Label3", QStringLiteral("Введите данные и нажмите <Добавить> или <Enter>"), this);

    Label5 = named<QLabel>("Label5", QStringLiteral("Адреса пульта оператора :"), this);
    DBGrid1 = new ui::RowList(QStringLiteral("DBGrid1"),
        {{QStringLiteral("COM-порт"), [](const QSqlRecord &r) { return ui::cell_text(r, "PORT"); }},
         {QStringLiteral("Адрес пульта"), [](const QSqlRecord &r) { return ui::cell_text(r, "ADDR"); }},
         {QStringLiteral("Мощность трансивера"), [](const QSqlRecord &r) { return ui::cell_text(r, "POWERPK"); }},
         {QStringLiteral("Текущий"), [](const QSqlRecord &r) { return current_mark(r, "TEK_P"); }}},
        this);
    DBGrid1->setTypingSearches(false); // typing never moves the cursor

    Label6 = named<QLabel>("Label6", QStringLiteral("Номера метрoштоков для пульта c адресом :"), this);
    Label7 = named<QLabel>("Label7", this);
    // The Latin "c" of "c плотномером" belongs to this window's list only.
    DBGrid2 = new ui::RowList(QStringLiteral("DBGrid2"),
                          dipstick_columns(QStringLiteral("№ метрoштока"), QStringLiteral("c плотномером")), this);
    DBGrid2->setTypingSearches(false); // typing never moves the cursor

    Button1 = named<QPushButton>("Button1", QStringLiteral("Добавить"), this);
    Button3 = named<QPushButton>("Button3", QStringLiteral("Удалить"), this);
    Button2 = named<QPushButton>("Button2", QStringLiteral("№ метрoштока"), this);
    Button5 = named<QPushButton>("Button5", QStringLiteral("Выход"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(Label2, 0, 0);
    fields->addWidget(ComboBox1, 0, 1);
    fields->addWidget(Label1, 1, 0);
    fields->addWidget(Edit1, 1, 1);
    fields->addWidget(Label4, 2, 0);
    fields->addWidget(ComboBox2, 2, 1);
    fields->addWidget(CheckBox1, 3, 1);
    auto *dipsticks_heading = new QHBoxLayout;
    dipsticks_heading->addWidget(Label6);
    dipsticks_heading->addWidget(Label7);
    dipsticks_heading->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button5);
    auto *all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addWidget(Label3);
    all->addWidget(Label5);
    all->addWidget(DBGrid1, 1);
    all->addLayout(dipsticks_heading);
    all->addWidget(DBGrid2, 1);
    all->addLayout(buttons);
    resize(620, 600);

    connect(Button1, &QPushButton::clicked, this, &TF_ustMSH::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_ustMSH::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_ustMSH::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &ui::RowList::mouseReleased, this, &TF_ustMSH::DBGrid1MouseUp);
    connect(DBGrid2, &ui::RowList::mouseReleased, this, &TF_ustMSH::DBGrid2MouseUp);
    connect(DBGrid1, &ui::RowList::cursorMoved, this, [this] { db_work([this] { consoleMoved(); }); });
    keys();
}

void TF_ustMSH::keys()
{
    ui::digits_only(Edit1);
    // The port list changes with the arrows only; the power list with the mouse only.
    ui::on_every_key(ComboBox1, [this](QKeyEvent *e) {
        switch (e->key()) {
        case Qt::Key_Return: case Qt::Key_Enter:
            Edit1->setFocus();
            return true;
        case Qt::Key_Up: case Qt::Key_Down:
            return false;
        default:
            return !ui::passes_through_list(e->key());
        }
    });
    ui::on_keys(Edit1, [this](int key) {
        if (key != Qt::Key_Return)
            return false;
        ComboBox2->setFocus();
        return true;
    });
    ui::on_every_key(ComboBox2, [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            ComboBox1->setFocus();
            return true;
        }
        return !ui::passes_through_list(e->key());
    });
}

void TF_ustMSH::setEditMode(bool edit)
{
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, ComboBox1, ComboBox2, CheckBox1, Button1, Button2, Button3})
        w->setEnabled(edit);
}

bool TF_ustMSH::editMode() const { return Button1->isEnabled(); }

void TF_ustMSH::openDipsticks(int console_key) { DBGrid2->load(live_dipsticks(console_key)); }

// The dipsticks list follows the consoles list's cursor.
void TF_ustMSH::consoleMoved()
{
    const QSqlRecord *console = DBGrid1->current();
    if (!console) {
        DBGrid2->clear();
        Label7->clear();
        return;
    }
    DBGrid2->load(live_dipsticks(int_of(*console, "KODP")), "TEK", 1);
    Label7->setText(ui::cell_text(*console, "ADDR"));
}

void TF_ustMSH::openConsoles()
{
    DBGrid1->load(live_consoles(), "TEK_P", 1);
    consoleMoved();
}

void TF_ustMSH::FormShow()
{
    ComboBox1->clear();
    ComboBox1->addItems(serial_port_names(ports_folder()));
    ComboBox1->setCurrentIndex(-1);
    Label7->clear();
    db_work([this] {
        refresh_console_count();
        refresh_dipstick_count();
        openConsoles();
    });
    Edit1->clear();
    if (ComboBox1->isEnabled())
        ComboBox1->setFocus();
    log_settings(QStringLiteral("Вход в установки для пульта оператора.Данные при входе:\n"), state.link.console.address,
                 state.link.dipstick.number, state.link.dipstick.version);
}

void TF_ustMSH::Button1Click()
{
    const qint64 address = Edit1->text().toLongLong();
    if (ComboBox1->currentIndex() < 0 || ComboBox1->currentText().isEmpty()) {
        refuse(QStringLiteral("Выберите СОМ-порт!"), ComboBox1);
        return;
    }
    if (Edit1->text().isEmpty()) {
        refuse(QStringLiteral("Введите адрес пульта оператора"), Edit1);
        return;
    }
    if (ComboBox2->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите мощность пульта оператора"), ComboBox2);
        return;
    }
    if (address > line_number_max) {
        refuse(QStringLiteral("Адрес ПУ не может быть больше 65535!"), Edit1);
        return;
    }
    const bool added = db_work([this, address] {
        add_console(ComboBox1->currentText(), int(address), ComboBox2->currentText().toInt(), CheckBox1->isChecked());
        refresh_console_count();
        openConsoles();
    });
    if (!added)
        return;
    Edit1->clear();
    ComboBox2->setCurrentIndex(-1);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setFocus();
}

void TF_ustMSH::Button2Click()
{
    const QSqlRecord *console = DBGrid1->current();
    if (!console)
        return;
    const int key = int_of(*console, "KODP");
    TF_ustMSH1 *dipsticks = F_ustMSH1();
    dipsticks->prepare(key, int_of(*console, "ADDR"), /*from_main_menu=*/false, /*edit=*/true);
    dipsticks->showModal();
    db_work([this, key] { DBGrid2->load(live_dipsticks(key), "TEK", 1); });
}

void TF_ustMSH::Button3Click()
{
    const QSqlRecord *console = DBGrid1->current();
    if (!console)
        return;
    const int key = int_of(*console, "KODP");
    db_work([this, key] {
        delete_console(key);
        refresh_console_count();
        refresh_dipstick_count();
        openConsoles();
    });
}

void TF_ustMSH::DBGrid1MouseUp(Qt::MouseButton button)
{
    if (!editMode() || DBGrid1->isEmpty() || button != Qt::RightButton)
        return;
    const QSqlRecord row = *DBGrid1->current();
    if (int_of(row, "TEK_P") == 1)
        return;
    const int key = int_of(row, "KODP");
    db_work([this, key] {
        make_console_current(key);
        DBGrid1->load(live_consoles(), "KODP", key);
        consoleMoved();
    });
}

void TF_ustMSH::DBGrid2MouseUp(Qt::MouseButton button)
{
    if (!editMode() || DBGrid2->isEmpty() || button != Qt::RightButton || DBGrid1->isEmpty())
        return;
    const QSqlRecord row = *DBGrid2->current();
    const int console_key = int_of(*DBGrid1->current(), "KODP");
    db_work([this, &row, console_key] {
        if (mark_current_dipstick(row, console_key) == Marking::Marked)
            openDipsticks(console_key);
    });
}

bool TF_ustMSH::FormCloseQuery()
{
    // The user may end the program instead of mending the data.
    auto quit_or_stay = [] {
        if (!ui::ask_yes_no(QStringLiteral("Закрыть приложение?")))
            return false;
        state.quit_requested = 1;
        return true;
    };
    // Puts both lists on a dipstick, its console first.
    auto show_dipstick = [this](const QSqlRecord &dipstick) {
        if (DBGrid1->locate("KODP", int_of(dipstick, "KODP")))
            consoleMoved();
        DBGrid2->locate("KODMS", int_of(dipstick, "KODMS"));
        DBGrid2->setFocus();
    };
    try {
        if (editMode()) {
            if (const auto row = first_faulty_dipstick(DipstickFault::NoNumber)) {
                show_message(QStringLiteral("Значение № метроштока не может быть пустым"));
                show_dipstick(*row);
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
                    show_dipstick(*row);
                    return false;
                }
            if (const auto row = first_console_with_bad_power()) {
                show_message(QStringLiteral("Значение мощности трансивера должно находится между 0 и 3"));
                if (DBGrid1->locate("KODP", int_of(*row, "KODP")))
                    consoleMoved();
                return false;
            }
        }
        const auto current = current_console();
        if (!current) {
            show_message(QStringLiteral("Хотя бы один адрес пульта должен быть текущим"));
            return quit_or_stay();
        }
        const QSqlRecord &console = *current;
        state.chosen.console.address = int_of(console, "ADDR");
        state.chosen.console.key = int_of(console, "KODP");
        state.chosen.console.power = int_of(console, "POWERPK");
        state.link.console.port = text_of(console, "PORT");
        if (state.link.console.key == 0) {
            // No console was known yet: this one is the link's at once.
            state.link.console.key = state.chosen.console.key;
            state.link.console.address = state.chosen.console.address;
            state.link.console.power = state.chosen.console.power;
        }
        const auto current_stick = current_dipstick(state.chosen.console.key);
        if (!current_stick) {
            show_message(QStringLiteral("Хотя бы один № метрштока должен быть текущим"));
            return quit_or_stay();
        }
        const QSqlRecord &dipstick = *current_stick;
        const int number = int_of(dipstick, "N_MS");
        const int key = int_of(dipstick, "KODMS");
        const int version = int_of(dipstick, "VERSPO");
        if (key == state.link.dipstick.key && number == state.link.dipstick.number) {
            // The console already holds this dipstick: only its row may have changed.
            state.link.dipstick.number = number;
            state.link.dipstick.key = key;
            state.link.dipstick.version = version;
        } else {
            state.chosen.dipstick.number = number;
            state.chosen.dipstick.key = key;
            state.chosen.dipstick.version = version;
        }
    } catch (const DbError &e) {
        // A broken connection must not hold the window open; the chosen values stay as they were.
        show_message(db_problem_message(e.text()));
        DBGrid1->clear();
        DBGrid2->clear();
        return true;
    }
    DBGrid1->clear();
    DBGrid2->clear();
    log_settings(QStringLiteral("Выход из установок для пульта оператора.Данные при выходе:\n"), state.chosen.console.address,
                 state.chosen.dipstick.number, state.chosen.dipstick.version);
    return true;
}

TF_ustMSH *F_ustMSH()
{
    static TF_ustMSH *window = new TF_ustMSH;
    return window;
}
