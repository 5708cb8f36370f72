// Dipsticks window: adding, soft deleting and marking the current dipstick of a console.
#include "TF_ustMSH1.h"

#include "database.h"
#include "keys.h"
#include "messages.h"
#include "state.h"
#include "refwindow.h"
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

using namespace zire;
using namespace zire::refdata;
using zire::refdata::db_work;
using zire::ui::int_of;
using zire::ui::named;
using zire::ui::refuse;
using zire::ui::show_message;

TF_ustMSH1::TF_ustMSH1(QWidget *parent) : ZDialog(QStringLiteral("TF_ustMSH1"), parent)
{
    setWindowTitle(QStringLiteral("Установки  для метрoштоков"));

    Label3 = named<QLabel>("Label3", QStringLiteral("Адрес пульта опeратора :"), this);
    Label4 = named<QLabel>("Label4", this);

    Label1 = named<QLabel>("Label1", QStringLiteral("№ метрoштока :"), this);
    Edit1 = named<QLineEdit>("Edit1", this);
    Edit1->setMaxLength(9);
    Label2 = named<QLabel>("Label2", QStringLiteral("Частота канала :"), this);
    ComboBox1 = named<QComboBox>("ComboBox1", this);
    ComboBox1->addItems({"1", "2", "3", "4"});
    Label6 = named<QLabel>("Label6", QStringLiteral("Мощность передатчика :"), this);
    ComboBox2 = named<QComboBox>("ComboBox2", this);
    ComboBox2->addItems({"0", "1", "2", "3"});
    Label7 = named<QLabel>("Label7", QStringLiteral("Версия ПУ :"), this);
    ComboBox3 = named<QComboBox>("ComboBox3", this);
    ComboBox3->addItems({QStringLiteral("0 (с плотномером)"), QStringLiteral("1(без плотномера)")});
    for (QComboBox *c : {ComboBox1, ComboBox2, ComboBox3})
        c->setCurrentIndex(-1);
    CheckBox1 = named<QCheckBox>("CheckBox1", QStringLiteral("текущий "), this);

    Label5 = named<QLabel>("Label5", QStringLiteral("№ метрoштоков: "), this);
    DBGrid1 = new ui::RowList(QStringLiteral("DBGrid1"),
                          dipstick_columns(QStringLiteral("№  метрoштока"), QStringLiteral("с плотномером")), this);
    DBGrid1->setTypingSearches(false); // typing never moves the cursor

    Button1 = named<QPushButton>("Button1", QStringLiteral("Добавить"), this);
    Button2 = named<QPushButton>("Button2", QStringLiteral("Удалить"), this);
    Button3 = named<QPushButton>("Button3", QStringLiteral("Выход"), this);

    auto *heading = new QHBoxLayout;
    heading->addWidget(Label3);
    heading->addWidget(Label4);
    heading->addStretch();
    auto *fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(ComboBox1, 1, 1);
    fields->addWidget(Label6, 2, 0);
    fields->addWidget(ComboBox2, 2, 1);
    fields->addWidget(Label7, 3, 0);
    fields->addWidget(ComboBox3, 3, 1);
    fields->addWidget(CheckBox1, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button3);
    auto *all = new QVBoxLayout(this);
    all->addLayout(heading);
    all->addLayout(fields);
    all->addWidget(Label5);
    all->addWidget(DBGrid1, 1);
    all->addLayout(buttons);
    resize(560, 460);

    connect(Button1, &QPushButton::clicked, this, &TF_ustMSH1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_ustMSH1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &ui::RowList::mouseReleased, this, &TF_ustMSH1::DBGrid1MouseUp);
    keys();
}

void TF_ustMSH1::keys()
{
    ui::digits_only(Edit1);
    // Enter and Down go forward through the fields, Up goes back, round the ring.
    const QList<QWidget *> ring = {Edit1, ComboBox1, ComboBox2, ComboBox3, CheckBox1};
    for (int i = 0; i < ring.size(); ++i) {
        QWidget *next = ring[(i + 1) % ring.size()];
        QWidget *previous = ring[(i + ring.size() - 1) % ring.size()];
        const bool list = qobject_cast<QComboBox *>(ring[i]) != nullptr;
        ui::on_every_key(ring[i], [next, previous, list](QKeyEvent *e) {
            switch (e->key()) {
            case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Down:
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

void TF_ustMSH1::setEditMode(bool edit)
{
    // The version list goes with the other entry fields: view mode changes nothing.
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, ComboBox1, ComboBox2, ComboBox3, CheckBox1,
                                                       Button1, Button2})
        w->setEnabled(edit);
}

bool TF_ustMSH1::editMode() const { return Button1->isEnabled(); }

void TF_ustMSH1::setConsoleAddress(int address) { Label4->setText(QString::number(address)); }

void TF_ustMSH1::prepare(int console_key, int console_address, bool from_main_menu, bool edit)
{
    ConsoleKey = console_key;
    FromMainMenu = from_main_menu ? 1 : 0;
    setConsoleAddress(console_address);
    setEditMode(edit);
}

void TF_ustMSH1::openList() { DBGrid1->load(live_dipsticks(ConsoleKey), "TEK", 1); }

void TF_ustMSH1::FormShow()
{
    Edit1->clear();
    ComboBox1->setCurrentIndex(-1);
    ComboBox3->setCurrentIndex(-1);
    if (Edit1->isEnabled())
        Edit1->setFocus();
    db_work([this] {
        refresh_dipstick_count();
        openList();
    });
    log_settings(QStringLiteral("Вход в установки для метрштока.Данные при входе:\n"), std::nullopt,
                 state.link.dipstick.number, state.link.dipstick.version);
}

void TF_ustMSH1::Button1Click()
{
    const qint64 number = Edit1->text().toLongLong();
    if (Edit1->text().isEmpty()) {
        refuse(QStringLiteral("Введите № метрштока"), Edit1);
        return;
    }
    if (ComboBox1->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите частоту канала"), ComboBox1);
        return;
    }
    if (ComboBox2->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите мощность передатчика"), ComboBox2);
        return;
    }
    if (ComboBox3->currentIndex() < 0) {
        refuse(QStringLiteral("Выберите версию ПУ"), ComboBox3);
        return;
    }
    if (number > line_number_max) {
        refuse(QStringLiteral("Номер метрoштока не может быть больше 65535!"), Edit1);
        return;
    }
    const bool added = db_work([this, number] {
        add_dipstick({ConsoleKey, int(number), ComboBox1->currentText().toInt(), ComboBox2->currentText().toInt(),
                      ComboBox3->currentIndex(), CheckBox1->isChecked()});
        refresh_dipstick_count();
        openList();
    });
    if (!added)
        return;
    Edit1->clear();
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    ComboBox3->setCurrentIndex(-1);
    Edit1->setFocus();
}

void TF_ustMSH1::Button2Click()
{
    const QSqlRecord *row = DBGrid1->current();
    if (!row)
        return;
    const int key = int_of(*row, "KODMS");
    db_work([this, key] {
        delete_dipstick(key);
        refresh_dipstick_count();
        openList();
    });
}

void TF_ustMSH1::DBGrid1MouseUp(Qt::MouseButton button)
{
    if (!editMode() || DBGrid1->isEmpty() || button != Qt::RightButton)
        return;
    const QSqlRecord row = *DBGrid1->current();
    db_work([this, &row] {
        if (mark_current_dipstick(row, ConsoleKey) != Marking::NoNumber)
            openList();
    });
}

bool TF_ustMSH1::FormCloseQuery()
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
                if (const auto row = first_faulty_dipstick(fault)) {
                    show_message(text);
                    DBGrid1->locate("KODMS", int_of(*row, "KODMS"));
                    DBGrid1->setFocus();
                    return false;
                }
        }
        if (FromMainMenu == 1) {
            const auto current = current_dipstick(ConsoleKey);
            if (!current) {
                show_message(QStringLiteral("Хотя бы один № метрштока должен быть текущим"));
                // View mode offers no way to mark one, so it reports and lets go.
                if (editMode())
                    return false;
            } else {
                const QSqlRecord &r = *current;
                state.chosen.dipstick.number = int_of(r, "N_MS");
                state.chosen.dipstick.key = int_of(r, "KODMS");
                state.chosen.dipstick.version = int_of(r, "VERSPO");
                log_settings(QStringLiteral("Выход из установок для метрштока.Данные при выходе:\n"), std::nullopt,
                             state.chosen.dipstick.number, state.chosen.dipstick.version);
            }
        }
    } catch (const DbError &e) {
        // A broken connection must not hold the window open; the chosen values stay as they were.
        show_message(db_problem_message(e.text()));
    }
    DBGrid1->clear();
    return true;
}

TF_ustMSH1 *F_ustMSH1()
{
    static TF_ustMSH1 *window = new TF_ustMSH1;
    return window;
}
