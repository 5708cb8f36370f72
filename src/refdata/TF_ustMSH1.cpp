// Dipsticks window: adding, soft deleting and marking the current dipstick of a console.
#include "TF_ustMSH1.h"

#include "database.h"
#include "keys.h"
#include "messages.h"
#include "oplog.h"
#include "process_values.h"
#include "ustmsh_lists.h"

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
using namespace zire::ustmsh;
using zire::ui::show_message;

namespace {
// The line carries the dipstick number as a 16-bit value.
constexpr qint64 max_line_number = 65535;

QString key_sql(int key) { return QString::number(key); }
} // namespace

TF_ustMSH1::TF_ustMSH1(QWidget *parent) : ZDialog(QStringLiteral("TF_ustMSH1"), parent)
{
    setWindowTitle(QStringLiteral("Установки  для метрoштоков"));

    Label3 = new QLabel(QStringLiteral("Адрес пульта опeратора :"), this);
    Label3->setObjectName("Label3");
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");

    Label1 = new QLabel(QStringLiteral("№ метрoштока :"), this);
    Label1->setObjectName("Label1");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(9);
    Label2 = new QLabel(QStringLiteral("Частота канала :"), this);
    Label2->setObjectName("Label2");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({"1", "2", "3", "4"});
    Label6 = new QLabel(QStringLiteral("Мощность передатчика :"), this);
    Label6->setObjectName("Label6");
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->addItems({"0", "1", "2", "3"});
    Label7 = new QLabel(QStringLiteral("Версия ПУ :"), this);
    Label7->setObjectName("Label7");
    ComboBox3 = new QComboBox(this);
    ComboBox3->setObjectName("ComboBox3");
    ComboBox3->addItems({QStringLiteral("0 (с плотномером)"), QStringLiteral("1(без плотномера)")});
    for (QComboBox *c : {ComboBox1, ComboBox2, ComboBox3})
        c->setCurrentIndex(-1);
    CheckBox1 = new QCheckBox(QStringLiteral("текущий "), this);
    CheckBox1->setObjectName("CheckBox1");

    Label5 = new QLabel(QStringLiteral("№ метрoштоков: "), this);
    Label5->setObjectName("Label5");
    DBGrid1 = new RowGrid(QStringLiteral("DBGrid1"),
        {{QStringLiteral("№  метрoштока"), [](const QSqlRecord &r) { return shown(r, "N_MS"); }},
         {QStringLiteral("Частота канала"), [](const QSqlRecord &r) { return shown(r, "N_KANAL"); }},
         {QStringLiteral("Мощность"), [](const QSqlRecord &r) { return shown(r, "POWER"); }},
         {QStringLiteral("Текущий"), [](const QSqlRecord &r) { return current_mark(r, "TEK"); }},
         {QStringLiteral("Версия ПУ"), [](const QSqlRecord &r) {
              return version_words(r, QStringLiteral("с плотномером"));
          }}},
        this);

    Button1 = new QPushButton(QStringLiteral("Добавить"), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("Удалить"), this);
    Button2->setObjectName("Button2");
    Button3 = new QPushButton(QStringLiteral("Выход"), this);
    Button3->setObjectName("Button3");
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setAutoDefault(false);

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
    connect(DBGrid1, &RowGrid::mouseReleased, this, &TF_ustMSH1::DBGrid1MouseUp);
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
        on_every_key(ring[i], [next, previous, list](QKeyEvent *e) {
            switch (e->key()) {
            case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Down:
                next->setFocus();
                return true;
            case Qt::Key_Up:
                previous->setFocus();
                return true;
            default:
                // The lists take no typing: the choice is made with the mouse.
                return list && !passes_through_list(e->key());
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

void TF_ustMSH1::openList()
{
    DBGrid1->open(Database::td().select(
        QStringLiteral("select * from MSHTOK where KODP= ") + key_sql(ConsoleKey) + QStringLiteral(" and DEL=0")));
    DBGrid1->locate("TEK", 1);
}

void TF_ustMSH1::FormShow()
{
    Edit1->clear();
    ComboBox1->setCurrentIndex(-1);
    ComboBox3->setCurrentIndex(-1);
    if (Edit1->isEnabled())
        Edit1->setFocus();
    try {
        refresh_dipstick_count();
        openList();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
    write_log(QStringLiteral("Вход в установки для метрштока.Данные при входе:\n"));
    write_log(QStringLiteral("Номер метршт.- ") + QString::number(link_dipstick_number) + QStringLiteral(".\n"));
    write_log(QStringLiteral("Версия ПУ- ") + QString::number(link_console_version) + QStringLiteral(".\n"));
}

void TF_ustMSH1::Button1Click()
{
    if (Edit1->text().isEmpty()) {
        show_message(QStringLiteral("Введите № метрштока"));
        Edit1->setFocus();
        return;
    }
    if (ComboBox1->currentIndex() < 0) {
        show_message(QStringLiteral("Выберите частоту канала"));
        ComboBox1->setFocus();
        return;
    }
    if (ComboBox2->currentIndex() < 0) {
        show_message(QStringLiteral("Выберите мощность передатчика"));
        ComboBox2->setFocus();
        return;
    }
    if (ComboBox3->currentIndex() < 0) {
        show_message(QStringLiteral("Выберите версию ПУ"));
        ComboBox3->setFocus();
        return;
    }
    const qint64 number = Edit1->text().toLongLong();
    if (number > max_line_number) {
        show_message(QStringLiteral("Номер метрoштока не может быть больше 65535!"));
        Edit1->setFocus();
        return;
    }
    try {
        Database &db = Database::td();
        const bool current = CheckBox1->isChecked();
        if (current)
            db.exec(QStringLiteral("update MSHTOK  set TEK=0 where KODP=") + key_sql(ConsoleKey));
        const int key = db.scalar(QStringLiteral("select max(KODMS) as M from MSHTOK ")).toInt() + 1;
        db.exec(QStringLiteral("insert into  MSHTOK(KODP,N_MS,N_KANAL,KODMS,TEK,DEL,POWER,VERSPO)  "
                               "values(:Param,:Param1,:Param2,:Param3,:Param4,0,:Param5,:Param6)"),
                {{"Param", ConsoleKey},
                 {"Param1", int(number)},
                 {"Param2", ComboBox1->currentText().toInt()},
                 {"Param3", key},
                 {"Param4", current ? 1 : 0},
                 {"Param5", ComboBox2->currentText().toInt()},
                 {"Param6", ComboBox3->currentIndex()}});
        refresh_dipstick_count();
        openList();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
        return;
    }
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
    try {
        Database::td().exec(QStringLiteral("update MSHTOK  set TEK=0,DEL =1 where KODMS=")
                            + key_sql(int_of(*row, "KODMS")));
        refresh_dipstick_count();
        openList();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

void TF_ustMSH1::DBGrid1MouseUp(Qt::MouseButton button)
{
    if (!editMode() || DBGrid1->isEmpty() || button != Qt::RightButton)
        return;
    const QSqlRecord row = *DBGrid1->current();
    try {
        if (int_of(row, "TEK") != 1) {
            if (int_of(row, "N_MS") == 0) {
                show_message(QStringLiteral("Введите № метроштока"));
                return;
            }
            Database &db = Database::td();
            db.exec(QStringLiteral("update MSHTOK  set TEK=0 where KODP=") + key_sql(ConsoleKey));
            db.exec(QStringLiteral("update MSHTOK  set TEK=1  where KODMS=") + key_sql(int_of(row, "KODMS")));
        }
        openList();
    } catch (const DbError &e) {
        show_message(db_problem_message(e.text()));
    }
}

bool TF_ustMSH1::FormCloseQuery()
{
    // Keeps the window open on a bad row of this console, with the cursor on it.
    auto refuse = [this](const Rows &rows, const QString &text) {
        show_message(text);
        DBGrid1->locate("KODMS", int_of(rows.first(), "KODMS"));
        DBGrid1->setFocus();
        return false;
    };
    try {
        Database &db = Database::td();
        db.exec(QStringLiteral("update MSHTOK  set POWER=0  where  POWER is null"));
        db.exec(QStringLiteral("update MSHTOK  set N_KANAL=1  where  N_KANAL is null"));
        if (editMode()) {
            // Only rows this window can delete are checked: a bad row of another
            // console would otherwise keep the window open for good.
            const QString mine = QStringLiteral(" and DEL=0 and KODP=") + key_sql(ConsoleKey);
            Rows rows = db.select(QStringLiteral("select * from MSHTOK  where N_MS is null") + mine);
            if (!rows.isEmpty())
                return refuse(rows, QStringLiteral("Значение № метроштока не может быть пустым"));
            rows = db.select(QStringLiteral("select * from MSHTOK  where (POWER>3 or POWER<0)") + mine);
            if (!rows.isEmpty())
                return refuse(rows, QStringLiteral("Значение мощности должно находится между 0 и 3"));
            rows = db.select(QStringLiteral("select * from MSHTOK  where (N_KANAL>4 or N_KANAL<1)") + mine);
            if (!rows.isEmpty())
                return refuse(rows, QStringLiteral("Значение частоты канала  должно находится между 1 и 4"));
        }
        if (FromMainMenu == 1) {
            const Rows rows = db.select(QStringLiteral("select * from MSHTOK  where TEK=1  and DEL=0 and KODP=")
                                        + key_sql(ConsoleKey));
            if (rows.isEmpty()) {
                show_message(QStringLiteral("Хотя бы один № метрштока должен быть текущим"));
                // View mode offers no way to mark one, so it reports and lets go.
                if (editMode())
                    return false;
            } else {
                const QSqlRecord &r = rows.first();
                chosen_dipstick_number = int_of(r, "N_MS");
                chosen_dipstick_key = int_of(r, "KODMS");
                chosen_console_version = int_of(r, "VERSPO");
                write_log(QStringLiteral("Выход из установок для метрштока.Данные при выходе:\n"));
                write_log(QStringLiteral("Номер метршт.- ") + QString::number(chosen_dipstick_number) + QStringLiteral(".\n"));
                write_log(QStringLiteral("Версия ПУ- ") + QString::number(chosen_console_version) + QStringLiteral(".\n"));
            }
        }
    } catch (const DbError &e) {
        // A broken connection must not hold the window open; the chosen values stay as they were.
        show_message(db_problem_message(e.text()));
    }
    DBGrid1->closeList();
    return true;
}

TF_ustMSH1 *F_ustMSH1()
{
    static TF_ustMSH1 *window = new TF_ustMSH1;
    return window;
}
