// Consoles and dipsticks windows against a real database; the port list.
#include "consoles_window.h"
#include "dipsticks_window.h"
#include "database.h"
#include "dbtestsupport.h"
#include "keys.h"
#include "messages.h"
#include "state.h"
#include "serial_ports.h"
#include "text1251.h"
#include "row_list.h"
#include "consoles_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zire;
using namespace zire::refdata;
using zire::test::DbHome;
using zire::test::TempHome;
using zire::ui::Capture;
using zire::ui::RowList;

namespace {

// ---- port list ---------------------------------------------------------

TEST(PortList, MissingFolderIsFilledOnceFromTheSerialDevices)
{
    // The device folder mixes serial names with others and is written in scrambled order, so the
    // COM order expected below has to come from the device names, not from the order the files
    // were made.
    TempHome home;
    const QString dev = home.path() + "/dev";
    QDir().mkpath(dev);
    for (const char *name : {"ttyS10", "ttyS0", "ttyS2", "ttyACM0", "ttyUSB1", "ttyUSB0", "tty0", "null"})
        test::write_file(dev + "/" + name, "");
    // The ports folder does not exist yet; the first call has to create it and fill it from the
    // devices.
    const QString ports = home.data("ports");

    EXPECT_EQ(serial_port_names(ports, dev),
              QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}));
    // COM(i+1) must link to targets[i]: ttyS devices first in numeric order (ttyS2 before ttyS10),
    // then ttyUSB, then ttyACM. tty0 and null get no link at all.
    const QStringList targets = {"ttyS0", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0"};
    for (int i = 0; i < targets.size(); ++i)
        EXPECT_EQ(QFile::symLinkTarget(ports + QString("/COM%1").arg(i + 1)), dev + "/" + targets[i]);

    // An existing folder is the user's: nothing is added to it again.
    QFile::remove(ports + "/COM6");
    // A device that appears after the first fill: because the folder now exists, it is not linked
    // and the removed COM6 is not put back, leaving five names.
    test::write_file(dev + "/ttyUSB7", "");
    EXPECT_EQ(serial_port_names(ports, dev), QStringList({"COM1", "COM2", "COM3", "COM4", "COM5"}));
}

TEST(PortList, OffersOnlyComNamesInPortNumberOrderIncludingUnpluggedLinks)
{
    TempHome home;
    const QString ports = home.data("ports");
    QDir().mkpath(ports);
    // Only upper-case COM followed by a number counts as a port; LPT1, the lower-case com3, xCOM4
    // and README are all passed over.
    for (const char *name : {"COM10", "COM2", "LPT1", "com3", "xCOM4", "README"})
        test::write_file(ports + "/" + name, "");
    // A dangling link to a device that is not there still counts as a port.
    QFile::link(home.path() + "/no-such-device", ports + "/COM1");
    // Names come back in port-number order (COM10 after COM2), and the missing device folder does
    // not matter because the ports folder already exists.
    EXPECT_EQ(serial_port_names(ports, home.path() + "/nodev"), QStringList({"COM1", "COM2", "COM10"}));
}

TEST(PortList, NoDevicesStillMakesTheFolderSoItIsNotFilledLater)
{
    TempHome home;
    const QString dev = home.path() + "/dev";
    QDir().mkpath(dev);
    // No serial devices gives an empty list, yet the folder is still made, so a device that turns
    // up later is never added.
    EXPECT_TRUE(serial_port_names(home.data("ports"), dev).isEmpty());
    EXPECT_TRUE(QDir(home.data("ports")).exists());
    test::write_file(dev + "/ttyS0", "");
    EXPECT_TRUE(serial_port_names(home.data("ports"), dev).isEmpty());
}

// ---- fixtures ------------------------------------------------------------

QString cell(const QSqlRecord &r, int i) { return r.isNull(i) ? QStringLiteral("null") : r.value(i).toString().trimmed(); }

// Each record becomes one text of cells joined by '|', trimmed, with NULL written as the word
// "null", which is the same form seed() accepts.
QStringList table(const QString &sql)
{
    QStringList out;
    for (const QSqlRecord &r : Database::current().select(sql)) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i)
            cells.append(cell(r, i));
        out.append(cells.join('|'));
    }
    return out;
}

// The supplied database holds a deleted placeholder console and dipstick with key 0; they are left out.
// KODP|PORT|ADDR|POWERPK|TEK_P|DEL
QStringList consoles()
{
    // Rows come out ordered by key so that the expectations can be compared as plain lists.
    return table("select KODP,PORT,ADDR,POWERPK,TEK_P,DEL from ADDRPULT where KODP<>0 order by KODP");
}
// KODMS|KODP|N_MS|N_KANAL|POWER|VERSPO|TEK|DEL
QStringList dipsticks()
{
    // VERSPO is cast to integer, so the version compares as a whole number in the expected rows.
    return table("select KODMS,KODP,N_MS,N_KANAL,POWER,cast(VERSPO as integer),TEK,DEL from MSHTOK where KODMS<>0 order by KODMS");
}

// Puts rows into the database, written as consoles() and dipsticks() read them back.
void seed(const QStringList &consoles, const QStringList &dipsticks = {})
{
    // The second field is PORT, the only text column, so it alone is quoted. Every other field
    // goes in as written, which makes the word "null" an SQL NULL.
    for (const QString &row : consoles) {
        QStringList values = row.split('|');
        values[1] = "'" + values[1] + "'";
        zire::test::sql("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(" + values.join(',') + ")");
    }
    for (const QString &row : dipsticks)
        zire::test::sql("insert into MSHTOK(KODMS,KODP,N_MS,N_KANAL,POWER,VERSPO,TEK,DEL) values(" + row.split('|').join(',') + ")");
}

// AppState is shared by every window, so each test starts from a fresh value.
void reset_link_values()
{
    state = AppState{};
    // -1 means "never counted". A window that shows 0 afterwards must therefore have counted the
    // rows itself.
    state.live_consoles = state.live_dipsticks = -1;
}

// Log messages of this run, without their date and time.
QStringList log_lines(const TempHome &home)
{
    // Prot.txt is read as cp1251, and empty lines are skipped.
    QStringList out;
    const QString text = from_cp1251(test::read_file(home.data("Prot.txt")));
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        out.append(line.mid(20));
    return out;
}

// The grid's drawn texts, row by row, joined with '|' like table(), so a blank cell or a "!" mark
// can be compared directly.
QStringList grid_texts(RowList *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells.append(grid->cell(r, c));
        out.append(cells.join('|'));
    }
    return out;
}

// Gives the objectName of the focused control, or an empty text when nothing has focus.
QString focused(QWidget &w) { return w.focusWidget() ? w.focusWidget()->objectName() : QString(); }

// Clicks the centre of the row's first cell in viewport coordinates. The right button is the one
// that marks a row current.
void right_click_row(RowList *grid, int row)
{
    const QRect rect = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, rect.center());
}

// A data folder with a database and two port links, fresh link values.
struct Yard : DbHome {
    // Each test needs its own database and ports folder, plus a state reset around it.
    Yard()
    {
        reset_link_values();
        QDir().mkpath(data("ports"));
        // Two links make the windows offer exactly two ports, COM1 and COM2, in their port combo.
        QFile::link("/dev/null", data("ports/COM1"));
        QFile::link("/dev/null", data("ports/COM2"));
    }
    // Resets again on the way out, so state left by one test cannot reach the next.
    ~Yard() { reset_link_values(); }
};

// Shows a window as its opener does.
void show_consoles(ConsolesWindow &w, bool edit)
{
    // The edit mode is set before show() so the window opens in the right mode.
    w.setEditMode(edit);
    w.show();
}

void show_dipsticks(DipsticksWindow &w, int console_key, int console_address, bool from_main_menu, bool edit)
{
    // prepare() must come before show(): it sets the console and the mode that the window loads
    // its rows with.
    w.prepare(console_key, console_address, from_main_menu, edit);
    w.show();
}

// Fills the consoles window's fields: port, address, power, current.
void enter_console(ConsolesWindow &w, int port, const QString &addr, int power, bool current = false)
{
    // An index of -1 leaves a combo with no choice. The add cases use this to leave a field
    // missing.
    w.portCombo->setCurrentIndex(port);
    w.addressEdit->setText(addr);
    w.powerCombo->setCurrentIndex(power);
    w.currentBox->setChecked(current);
}

void enter_dipstick(DipsticksWindow &w, const QString &number, int channel, int power, int version, bool current = false)
{
    w.numberEdit->setText(number);
    w.channelCombo->setCurrentIndex(channel);
    w.powerCombo->setCurrentIndex(power);
    w.versionCombo->setCurrentIndex(version);
    w.currentBox->setChecked(current);
}

// ---- names and texts ---------------------------------------------------------

// Every named control with its exact text (Latin look-alikes included).
TEST(ConsolesAndDipsticksWindows, ControlsCarryTheirNamesAndExactTexts)
{
    // Reads the generic "text" property, so one lambda covers labels, buttons, check boxes and
    // edits alike.
    auto texts = [](QWidget &w, const QList<QPair<const char *, const char *>> &expected) {
        for (const auto &[name, text] : expected) {
            SCOPED_TRACE(name);
            QWidget *c = w.findChild<QWidget *>(name);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->property("text").toString(), QString::fromUtf8(text));
        }
    };
    auto items = [](QComboBox *c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out.append(c->itemText(i));
        return out;
    };
    auto titles = [](RowList *g) {
        QStringList out;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            out.append(g->model()->headerData(c, Qt::Horizontal).toString());
        return out;
    };

    ConsolesWindow w;
    // The object name identifies the window; Capture.script later finds the dipsticks dialog by
    // its name, TF_ustMSH1.
    EXPECT_EQ(w.objectName(), "TF_ustMSH");
    EXPECT_EQ(w.windowTitle(), "Установки для пульта оператора");
    texts(w, {{"Label1", "Адрес пульта оператора :"}, {"Label2", "COM - порт :"},
              {"Label3", "Введите данные и нажмите <Добавить> или <Enter>"},
              {"Label4", "Мощность трансивера :"}, {"Label5", "Адреса пульта оператора :"},
              {"Label6", "Номера метрoштоков для пульта c адресом :"}, {"Label7", ""},
              {"CheckBox1", "Текущий"}, {"Button1", "Добавить"}, {"Button2", "№ метрoштока"},
              {"Button3", "Удалить"}, {"Button5", "Выход"}, {"Edit1", ""}});
    EXPECT_EQ(items(w.findChild<QComboBox *>("ComboBox2")), QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(titles(w.findChild<RowList *>("DBGrid1")),
              QStringList({"COM-порт", "Адрес пульта", "Мощность трансивера", "Текущий"}));
    EXPECT_EQ(titles(w.findChild<RowList *>("DBGrid2")),
              QStringList({"№ метрoштока", "Частота канала", "Мощность", "Текущий", "Версия ПУ"}));

    DipsticksWindow m;
    EXPECT_EQ(m.objectName(), "TF_ustMSH1");
    EXPECT_EQ(m.windowTitle(), "Установки  для метрoштоков");
    texts(m, {{"Label1", "№ метрoштока :"}, {"Label2", "Частота канала :"}, {"Label3", "Адрес пульта опeратора :"},
              {"Label5", "№ метрoштоков: "}, {"Label6", "Мощность передатчика :"}, {"Label7", "Версия ПУ :"},
              {"CheckBox1", "текущий "}, {"Button1", "Добавить"}, {"Button2", "Удалить"}, {"Button3", "Выход"}});
    EXPECT_EQ(items(m.findChild<QComboBox *>("ComboBox1")), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(items(m.findChild<QComboBox *>("ComboBox2")), QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(items(m.findChild<QComboBox *>("ComboBox3")), QStringList({"0 (с плотномером)", "1(без плотномера)"}));
    EXPECT_EQ(titles(m.findChild<RowList *>("DBGrid1")),
              QStringList({"№  метрoштока", "Частота канала", "Мощность", "Текущий", "Версия ПУ"}));
    // Two calls must give the same value, meaning the opener reuses one window rather than making
    // a new one each time.
    EXPECT_EQ(consoles_window(), consoles_window());
    EXPECT_EQ(dipsticks_window(), dipsticks_window());
}

// ---- consoles window -------------------------------------------------------

// The first start: no consoles, no dipsticks; the user enters both and leaves.
TEST(ConsolesWindow, FirstConsoleAndDipstickOnEmptyTablesBecomeTheLink)
{
    Yard home;
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, true);
    // The two ports come from Yard's links, none is preselected, and counts of 0 (not -1) show the
    // window counted the empty tables.
    EXPECT_EQ(w.portCombo->count(), 2);
    EXPECT_EQ(w.portCombo->currentText(), "");
    EXPECT_EQ(w.consoleList->rowCount(), 0);
    EXPECT_EQ(w.dipstickList->rowCount(), 0);
    EXPECT_EQ(state.live_consoles, 0);
    EXPECT_EQ(state.live_dipsticks, 0);
    EXPECT_EQ(focused(w), "ComboBox1");

    // Port index 1 is COM2. The stored row 1|COM2|12|2|0|0 is key 1, address 12, power 2, not
    // current and not deleted.
    enter_console(w, 1, "12", 2);
    w.addButton->click();
    EXPECT_EQ(consoles(), QStringList({"1|COM2|12|2|0|0"}));
    EXPECT_EQ(state.live_consoles, 1);
    // After a successful add the fields are cleared and focus goes back to the port combo, ready
    // for the next console.
    EXPECT_EQ(w.addressEdit->text(), "");
    EXPECT_EQ(w.portCombo->currentIndex(), -1);
    EXPECT_EQ(w.powerCombo->currentIndex(), -1);
    EXPECT_EQ(focused(w), "ComboBox1");
    // The "Текущий" column draws a blank for a console that is not current, and "!" for one that
    // is.
    EXPECT_EQ(grid_texts(w.consoleList), QStringList({"COM2|12|2| "}));
    EXPECT_EQ(w.dipsticksConsoleAddressLabel->text(), "12");

    // No current console yet: the user chooses to stay and mend it.
    capture.answer(false);
    // With no current console the close check shows the message and then asks whether to quit.
    // Answering No keeps the window open and requests no quit.
    w.exitButton->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(capture.messages, QStringList({"Хотя бы один адрес пульта должен быть текущим"}));
    EXPECT_EQ(capture.questions, QStringList({"Закрыть приложение?"}));
    EXPECT_FALSE(state.quit_requested);

    // In edit mode a right click marks the console current, so TEK_P becomes 1.
    right_click_row(w.consoleList, 0);
    EXPECT_EQ(consoles(), QStringList({"1|COM2|12|2|1|0"}));
    EXPECT_EQ(grid_texts(w.consoleList), QStringList({"COM2|12|2|!"}));

    // "№ метрoштока" opens the dipsticks of the selected console for editing.
    capture.script("TF_ustMSH1", [&](QDialog &d) {
        auto &m = static_cast<DipsticksWindow &>(d);
        EXPECT_TRUE(m.editMode());
        EXPECT_EQ(m.consoleKey, 1);
        EXPECT_FALSE(m.fromMainMenu);
        EXPECT_EQ(m.consoleAddressLabel->text(), "12");
        // Channel index 2 is stored as N_KANAL 3 because the items run 1 to 4. Power index 1 is
        // stored as 1, and version index 1 as VERSPO 1, drawn "без плотномера".
        enter_dipstick(m, "345", 2, 1, 1, true);
        m.addButton->click();
        m.exitButton->click();
        EXPECT_FALSE(m.isVisible());
    });
    w.dipsticksButton->click();
    // The row reads: key 1, console 1, number 345, channel 3, power 1, version 1, current, not
    // deleted.
    EXPECT_EQ(dipsticks(), QStringList({"1|1|345|3|1|1|1|0"}));
    EXPECT_EQ(state.chosen.dipstick.key, 0) << "from the consoles window the dipsticks window chooses nothing";
    EXPECT_EQ(grid_texts(w.dipstickList), QStringList({"345|3|1|!|без плотномера"}));

    // With a current console and a current dipstick the close check passes. Choosing takes the
    // current pair, and the link console takes its port, key, address and power.
    w.exitButton->click();
    EXPECT_FALSE(w.isVisible());
    // Closing adds no message to the one shown earlier.
    EXPECT_EQ(capture.messages.size(), 1);
    EXPECT_EQ(state.chosen.console.key, 1);
    EXPECT_EQ(state.chosen.console.address, 12);
    EXPECT_EQ(state.chosen.console.power, 2);
    EXPECT_EQ(state.link.console.port, "COM2");
    EXPECT_EQ(state.link.console.key, 1);
    EXPECT_EQ(state.link.console.address, 12);
    EXPECT_EQ(state.link.console.power, 2);
    EXPECT_EQ(state.chosen.dipstick.key, 1);
    EXPECT_EQ(state.chosen.dipstick.number, 345);
    EXPECT_EQ(state.chosen.dipstick.version, 1);
    EXPECT_EQ(state.link.dipstick.key, 0) << "the main window loads the dipstick into the console";
    EXPECT_FALSE(state.quit_requested);
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join(';').toStdString();

    // The entry lines show zeros from the reset state. The dipsticks window logs its entry but no
    // exit when opened from this window, and the exit lines carry the chosen console and dipstick.
    EXPECT_EQ(log_lines(home), QStringList({
        "Вход в установки для пульта оператора.Данные при входе:", "Адрес ПУ- 0.", "Номер метршт.- 0.",
        "Версия ПУ- 0.",
        "Вход в установки для метрштока.Данные при входе:", "Номер метршт.- 0.", "Версия ПУ- 0.",
        "Выход из установок для пульта оператора.Данные при выходе:", "Адрес ПУ- 12.", "Номер метршт.- 345.",
        "Версия ПУ- 1."}));
}

// One attempt to add a console. focus is the objectName that should hold focus afterwards.
struct ConsoleAddCase {
    int port;
    const char *address;
    int power;
    const char *message;  // empty: added
    const char *focus;
};

TEST(ConsolesWindow, AddingRefusesMissingFieldsAndAddressesTheLineCannotCarry)
{
    Yard home;
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, true);
    // Missing port, address and power are each refused with their own message. Addresses above
    // 65535 are refused, even nine digits, while 65535 itself is stored.
    const ConsoleAddCase cases[] = {
        {-1, "5", 0, "Выберите СОМ-порт!", "ComboBox1"},
        {0, "", 0, "Введите адрес пульта оператора", "Edit1"},
        {0, "5", -1, "Выберите мощность пульта оператора", "ComboBox2"},
        {0, "65536", 0, "Адрес ПУ не может быть больше 65535!", "Edit1"},
        {0, "999999999", 3, "Адрес ПУ не может быть больше 65535!", "Edit1"},
        {0, "65535", 3, "", "ComboBox1"},
    };
    for (const ConsoleAddCase &c : cases) {
        SCOPED_TRACE(c.message);
        capture.messages.clear();
        enter_console(w, c.port, c.address, c.power);
        w.addButton->click();
        // An empty message text means the row must be added without any message.
        EXPECT_EQ(capture.messages, *c.message ? QStringList({c.message}) : QStringList());
        EXPECT_EQ(focused(w), c.focus);
    }
    // Only the last case is stored; it gets key 1, not current.
    EXPECT_EQ(consoles(), QStringList({"1|COM1|65535|3|0|0"}));
}

TEST(ConsolesWindow, AddingTheCurrentConsoleClearsTheMarkOnEveryRowDeletedOnesToo)
{
    Yard home;
    // Console 4 is current but deleted, and console 5 is current and live.
    seed({"4|COM1|7|1|1|1", "5|COM1|8|1|1|0"});
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, true);
    // The address "0009" is stored as the number 9.
    enter_console(w, 0, "0009", 0, true);
    w.addButton->click();
    // The new console gets key 6, one past the highest key, and the current mark is cleared on
    // both old rows.
    EXPECT_EQ(consoles(), QStringList({"4|COM1|7|1|0|1", "5|COM1|8|1|0|0", "6|COM1|9|0|1|0"}));
    EXPECT_TRUE(w.currentBox->isChecked());
    // The list shows only live consoles (5 and 6), so row 1 is the new console.
    EXPECT_EQ(w.consoleList->currentRow(), 1) << "the cursor goes to the current console";
    EXPECT_EQ(state.live_consoles, 2);
}

TEST(ConsolesWindow, DeletingTheCurrentConsoleLeavesOnlyTheWayOut)
{
    Yard home;
    // Console 2 is current. Dipsticks 1 and 2 belong to it and dipstick 3 belongs to console 1.
    seed({"1|COM1|10|0|0|0", "2|COM2|20|1|1|0"}, {"1|2|21|1|0|0|1|0", "2|2|22|2|0|0|0|0", "3|1|11|1|0|0|1|0"});
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, true);
    EXPECT_EQ(state.live_consoles, 2);
    EXPECT_EQ(state.live_dipsticks, 3);
    // The consoles list opens on the current console, row 1.
    ASSERT_EQ(w.consoleList->currentRow(), 1);
    w.deleteButton->click();
    EXPECT_TRUE(capture.messages.isEmpty()) << "no confirmation";
    // Deleting sets DEL to 1 and keeps the row and its TEK_P. Console 2's dipsticks are deleted
    // with it, and their current marks are cleared.
    EXPECT_EQ(consoles(), QStringList({"1|COM1|10|0|0|0", "2|COM2|20|1|1|1"}));
    EXPECT_EQ(dipsticks(), QStringList({"1|2|21|1|0|0|0|1", "2|2|22|2|0|0|0|1", "3|1|11|1|0|0|1|0"}));
    // Only live rows are counted: one console and one dipstick remain.
    EXPECT_EQ(state.live_consoles, 1);
    EXPECT_EQ(state.live_dipsticks, 1);
    EXPECT_EQ(grid_texts(w.consoleList), QStringList({"COM1|10|0| "}));
    EXPECT_EQ(w.dipsticksConsoleAddressLabel->text(), "10");

    // The next question is answered Yes: the window closes, a quit is requested, and no console is
    // chosen.
    capture.answer(true);
    w.exitButton->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(capture.messages, QStringList({"Хотя бы один адрес пульта должен быть текущим"}));
    EXPECT_TRUE(state.quit_requested);
    EXPECT_EQ(state.chosen.console.key, 0);

    // Deleting the last console closes the dipsticks list with it.
    w.show();
    w.deleteButton->click();
    EXPECT_EQ(w.consoleList->rowCount(), 0);
    EXPECT_EQ(w.dipstickList->rowCount(), 0);
    EXPECT_EQ(w.dipsticksConsoleAddressLabel->text(), "");
    // Deleting with an empty list changes nothing.
    w.deleteButton->click(); // nothing left: nothing happens
    EXPECT_EQ(state.live_consoles, 0);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// The version column: Latin "c" in the consoles window, Cyrillic "с" in the dipsticks window.
TEST(ConsolesWindow, ListsDrawCurrentMarksAndVersionWords)
{
    Yard home;
    // Console 1 has a NULL power. Dipsticks 1 to 4 carry versions 0, 1, 2 and NULL.
    seed({"1|COM1|10|null|0|0", "2|COM2|20|3|1|0"},
         {"1|2|5|1|0|0|0|0", "2|2|6|2|1|1|1|0", "3|2|7|3|2|2|0|0", "4|2|8|4|3|null|0|0"});
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, false);
    // "Текущий" draws a blank for 0.
    EXPECT_EQ(grid_texts(w.consoleList), QStringList({"COM1|10|| ", "COM2|20|3|!"}));
    // Both lists open on their current rows.
    EXPECT_EQ(w.consoleList->currentRow(), 1);
    EXPECT_EQ(w.dipsticksConsoleAddressLabel->text(), "20");
    // VERSPO 0 is drawn "c плотномером", 1 is drawn "без плотномера", and 2 or NULL draw nothing.
    // The NULL console power draws an empty cell.
    EXPECT_EQ(grid_texts(w.dipstickList),
              QStringList({"5|1|0| |c плотномером", "6|2|1|!|без плотномера", "7|3|2| |", "8|4|3| |"}));
    EXPECT_EQ(w.dipstickList->currentRow(), 1);
    const QStringList titles = {"COM-порт", "Адрес пульта", "Мощность трансивера", "Текущий"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(w.consoleList->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);

    // Moving the consoles cursor follows with the dipsticks list and the address.
    w.consoleList->selectRow(0);
    EXPECT_EQ(w.dipstickList->rowCount(), 0);
    EXPECT_EQ(w.dipsticksConsoleAddressLabel->text(), "10");
    // Typing in a list is not a search: the cursor stays.
    for (const char *t : {"C", "O", "M", "2"})
        ui::press_key(w.consoleList, 0, t);
    EXPECT_EQ(w.consoleList->currentRow(), 0);
    EXPECT_EQ(w.dipsticksConsoleAddressLabel->text(), "10");

    DipsticksWindow m;
    // Console 2, opened from the main menu in view mode, shows the same rows as the consoles
    // window, apart from the version word.
    show_dipsticks(m, 2, 20, true, false);
    EXPECT_EQ(grid_texts(m.dipstickList),
              QStringList({"5|1|0| |с плотномером", "6|2|1|!|без плотномера", "7|3|2| |", "8|4|3| |"}));
    EXPECT_EQ(m.dipstickList->model()->headerData(0, Qt::Horizontal).toString(), "№  метрoштока");
    EXPECT_EQ(m.consoleAddressLabel->text(), "20");
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST(ConsolesWindow, RightButtonMarksTheCurrentConsoleAndDipstickOnlyInEditMode)
{
    Yard home;
    seed({"1|COM1|10|null|0|0", "2|COM2|20|3|1|0"},
         {"1|1|0|1|0|0|0|0", "2|1|6|2|1|1|1|0", "3|1|7|2|1|0|0|0", "4|2|40|1|0|0|1|0"});
    Capture capture;
    ConsolesWindow w;

    show_consoles(w, false);
    // In view mode a right click stores nothing.
    right_click_row(w.consoleList, 0);
    EXPECT_EQ(consoles(), QStringList({"1|COM1|10|null|0|0", "2|COM2|20|3|1|0"}));
    // reject() hides the window, so it can be shown again in edit mode.
    w.reject();
    ASSERT_FALSE(w.isVisible());

    show_consoles(w, true);
    QTest::mouseClick(w.consoleList->viewport(), Qt::LeftButton, {},
                      w.consoleList->visualRect(w.consoleList->model()->index(0, 0)).center());
    EXPECT_EQ(consoles(), QStringList({"1|COM1|10|null|0|0", "2|COM2|20|3|1|0"})) << "left button only moves";
    right_click_row(w.consoleList, 0);
    // Marking console 1 clears console 2's mark, and console 1's NULL power comes back as 0.
    EXPECT_EQ(consoles(), QStringList({"1|COM1|10|0|1|0", "2|COM2|20|3|0|0"}));
    EXPECT_EQ(w.consoleList->currentRow(), 0);
    // The dipsticks list follows the new cursor and shows console 1's three rows.
    ASSERT_EQ(w.dipstickList->rowCount(), 3);

    // Dipstick 1 has number 0 and is refused as if it had no number; nothing is marked.
    right_click_row(w.dipstickList, 0);
    EXPECT_EQ(capture.messages, QStringList({"Введите № метроштока"}));
    right_click_row(w.dipstickList, 2);
    // Dipstick 3 becomes current and dipstick 2 loses its mark. Dipstick 4, of console 2, keeps
    // its mark.
    EXPECT_EQ(dipsticks(), QStringList({"1|1|0|1|0|0|0|0", "2|1|6|2|1|1|0|0", "3|1|7|2|1|0|1|0", "4|2|40|1|0|0|1|0"}));
    EXPECT_EQ(w.dipstickList->currentRow(), 0);
    EXPECT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

struct CloseCase {
    const char *name;
    QStringList consoles, dipsticks;  // rows besides consoles 1 and 2 and dipstick 1
    const char *message;
    bool question;          // "Закрыть приложение?" follows, answered No
    const char *console;    // ADDR the consoles list is left on, "" when not checked
    const char *dipstick;   // N_MS the dipsticks list is left on, "" when not checked
};

// The first bad row found stops the close with one message, and the window stays open.
TEST(ConsolesWindow, CloseCheckInEditModeKeepsTheWindowOpenOnBadRowsInOrder)
{
    const CloseCase cases[] = {
        {"empty number comes first", {"3|COM1|30|7|0|0"}, {"3|2|null|9|9|0|0|0"},
         "Значение № метроштока не может быть пустым", true, "20", ""},
        // The range checks put the consoles list on the console only: its
        // dipsticks list stands on the current dipstick, not on the bad one.
        {"dipstick power", {}, {"3|2|5|9|4|0|0|0"},
         "Значение мощности в таблице метрштоков должно находиться между 0 и 3", false, "20", "21"},
        {"dipstick power below", {}, {"3|2|5|1|-1|0|0|0"},
         "Значение мощности в таблице метрштоков должно находиться между 0 и 3", false, "20", "21"},
        {"channel", {}, {"3|2|5|0|1|0|0|0"},
         "Значение частоты канала  должно находиться между 1 и 4", false, "20", "21"},
        // The console power check moves no cursor at all.
        {"console power", {"3|COM1|30|4|0|0"}, {},
         "Значение мощности трансивера должно находится между 0 и 3", false, "20", ""},
        {"a live dipstick of a deleted console counts too", {"3|COM1|30|0|0|1"}, {"3|3|5|1|9|0|0|0"},
         "Значение мощности в таблице метрштоков должно находиться между 0 и 3", false, "20", ""},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh database, so the rows of one case never meet those of another.
        Yard home;
        seed(QStringList({"1|COM1|10|0|0|0", "2|COM2|20|1|1|0"}) + c.consoles,
             QStringList({"1|2|21|1|0|0|1|0"}) + c.dipsticks);
        Capture capture;
        if (c.question)
            capture.answer(false);
        ConsolesWindow w;
        show_consoles(w, true);
        // The cursor is moved off the current console first, so the check's own cursor moves show
        // in the label and in the dipsticks list.
        w.consoleList->setCurrentRow(0);
        w.exitButton->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(capture.messages, QStringList({c.message}));
        EXPECT_EQ(capture.questions, c.question ? QStringList({"Закрыть приложение?"}) : QStringList());
        EXPECT_EQ(w.dipsticksConsoleAddressLabel->text(), c.console);
        // When the check names a dipstick, focus is on the dipsticks grid and its cursor stands on
        // that row.
        if (*c.dipstick) {
            EXPECT_EQ(focused(w), "DBGrid2");
            EXPECT_EQ(text_of(*w.dipstickList->current(), "N_MS"), c.dipstick);
        }
        // A close that is held chooses nothing and requests no quit.
        EXPECT_EQ(state.chosen.console.key, 0);
        EXPECT_FALSE(state.quit_requested);
        EXPECT_TRUE(capture.unexpected.isEmpty());
    }
}

TEST(ConsolesWindow, CloseCheckFillsEmptyValuesAndPassesOverDeletedRows)
{
    Yard home;
    // Consoles 1 and 2 have NULL power. Console 3 is deleted with power 9, dipstick 1 has NULL
    // channel and power, and dipstick 3 is deleted with channel and power 5.
    seed({"1|COM1|10|null|0|0", "2|COM2|20|null|1|0", "3|COM2|30|9|0|1"},
         {"1|2|21|null|null|0|1|0", "3|1|11|5|5|0|0|1"});
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, true);
    w.exitButton->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join(';').toStdString();
    // NULL console power becomes 0, dipstick 1 gets channel 1 and power 0, and the deleted rows
    // stay as they were.
    EXPECT_EQ(consoles(), QStringList({"1|COM1|10|0|0|0", "2|COM2|20|0|1|0", "3|COM2|30|9|0|1"}));
    EXPECT_EQ(dipsticks(), QStringList({"1|2|21|1|0|0|1|0", "3|1|11|5|5|0|0|1"}));
    EXPECT_EQ(state.chosen.console.power, 0);
}

TEST(ConsolesWindow, ViewModeSkipsTheDataChecksButStillNeedsTheCurrentPair)
{
    Yard home;
    // Power 9 and a NULL number would fail the edit-mode checks, and no dipstick is current.
    seed({"2|COM2|20|9|1|0"}, {"1|2|null|0|9|0|0|0"});
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, false);
    // View mode disables the entry fields and the delete button.
    EXPECT_FALSE(w.portCombo->isEnabled());
    EXPECT_FALSE(w.deleteButton->isEnabled());
    capture.answer(false);
    w.exitButton->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(capture.messages, QStringList({"Хотя бы один № метрштока должен быть текущим"}));
    EXPECT_EQ(capture.questions, QStringList({"Закрыть приложение?"}));
    EXPECT_EQ(state.chosen.console.key, 2) << "the console is chosen before the dipstick is checked";
    EXPECT_EQ(state.link.console.port, "COM2");
    // The view-mode close writes nothing into the table.
    EXPECT_EQ(consoles(), QStringList({"2|COM2|20|9|1|0"}));

    capture.answer(true);
    w.exitButton->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(state.quit_requested);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// The link and choice before closing, then the values expected after it.
struct ChosenCase {
    const char *name;
    int link_console, link_dipstick, link_number;
    int chosen_dipstick, chosen_number;  // before
    // after:
    int link_console_after, link_dipstick_after, link_version_after;
    int chosen_dipstick_after, chosen_number_after, chosen_version_after;
};

TEST(ConsolesWindow, ClosingLeavesTheChosenPairAndTouchesTheLinkOnlyWhereItMay)
{
    // Console 2 (address 20, power 3, COM2) is current with dipstick 7 (number 70, version 1).
    const ChosenCase cases[] = {
        {"no console known yet", 0, 0, 0, 0, 0, 2, 0, 0, 7, 70, 1},
        {"link console kept, other dipstick chosen", 1, 5, 50, 5, 50, 1, 5, 0, 7, 70, 1},
        {"same dipstick: link refreshed, choice left alone", 2, 7, 70, 5, 50, 2, 7, 1, 5, 50, 0},
        {"same key, other number: chosen only", 2, 7, 71, 7, 71, 2, 7, 0, 7, 70, 1},
    };
    for (const ChosenCase &c : cases) {
        SCOPED_TRACE(c.name);
        Yard home;
        seed({"1|COM1|10|0|0|0", "2|COM2|20|3|1|0"}, {"7|2|70|2|1|1|1|0"});
        state.link.console.key = c.link_console;
        // 99 marks an address the window did not write. It must survive whenever a link console
        // was already set.
        state.link.console.address = c.link_console ? 99 : 0;
        state.link.dipstick.key = c.link_dipstick;
        state.link.dipstick.number = c.link_number;
        state.chosen.dipstick.key = c.chosen_dipstick;
        state.chosen.dipstick.number = c.chosen_number;
        Capture capture;
        ConsolesWindow w;
        show_consoles(w, true);
        w.exitButton->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(state.chosen.console.key, 2);
        EXPECT_EQ(state.chosen.console.address, 20);
        EXPECT_EQ(state.chosen.console.power, 3);
        EXPECT_EQ(state.link.console.port, "COM2");
        // Example "no console known yet": the link console is 0, so it becomes 2 with address 20.
        // In every other case the link console key and its address 99 are kept.
        EXPECT_EQ(state.link.console.key, c.link_console_after);
        EXPECT_EQ(state.link.console.address, c.link_console ? 99 : 20);
        EXPECT_EQ(state.chosen.dipstick.key, c.chosen_dipstick_after);
        EXPECT_EQ(state.chosen.dipstick.number, c.chosen_number_after);
        EXPECT_EQ(state.chosen.dipstick.version, c.chosen_version_after);
        EXPECT_EQ(state.link.dipstick.key, c.link_dipstick_after);
        // Only when the link dipstick matches the current one by key and number (7 and 70) is its
        // version refreshed to 1, and the choice is then left as it was.
        EXPECT_EQ(state.link.dipstick.version, c.link_version_after);
        EXPECT_TRUE(capture.messages.isEmpty());
    }
}

TEST(ConsolesWindow, KeysMoveBetweenFieldsAndListsTakeNoTyping)
{
    Yard home;
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, true);
    // Down steps from no choice to COM1 and then COM2. Typing C and pressing End leave the choice
    // alone.
    ui::press_key(w.portCombo, Qt::Key_Down);
    EXPECT_EQ(w.portCombo->currentText(), "COM1");
    ui::press_key(w.portCombo, Qt::Key_Down);
    EXPECT_EQ(w.portCombo->currentText(), "COM2");
    ui::press_key(w.portCombo, Qt::Key_C, "C");
    ui::press_key(w.portCombo, Qt::Key_End);
    EXPECT_EQ(w.portCombo->currentText(), "COM2");
    ui::press_key(w.portCombo, Qt::Key_Up);
    EXPECT_EQ(w.portCombo->currentText(), "COM1");

    ui::press_key(w.portCombo, Qt::Key_Return);
    EXPECT_EQ(focused(w), "Edit1");
    // The address takes digits only: "1a2- 3" leaves "123", and Backspace then leaves "12".
    for (const char *t : {"1", "a", "2", "-", " ", "3"})
        ui::press_key(w.addressEdit, 0, t);
    ui::press_key(w.addressEdit, Qt::Key_Backspace);
    EXPECT_EQ(w.addressEdit->text(), "12");
    ui::press_key(w.addressEdit, Qt::Key_Return);
    EXPECT_EQ(focused(w), "ComboBox2");
    ui::press_key(w.powerCombo, Qt::Key_Down);
    // Neither Down nor a typed digit chooses a power, so the index stays -1.
    ui::press_key(w.powerCombo, Qt::Key_2, "2");
    EXPECT_EQ(w.powerCombo->currentIndex(), -1);
    // Return on the power combo wraps focus round to the port combo and adds nothing.
    ui::press_key(w.powerCombo, Qt::Key_Return);
    EXPECT_EQ(focused(w), "ComboBox1");
    EXPECT_TRUE(consoles().isEmpty()) << "Enter adds nothing";

    // Esc closes through the close check.
    capture.answer(false);
    ui::press_key(w.addressEdit, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(capture.questions, QStringList({"Закрыть приложение?"}));
    // Nine characters at most, so an address never goes past nine digits.
    EXPECT_EQ(w.addressEdit->maxLength(), 9);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// A lost connection is reported and never holds a window open.
TEST(ConsolesWindow, DatabaseFailuresAreShownAndTheWindowStillCloses)
{
    Yard home;
    seed({"1|COM1|10|0|1|0"});
    Capture capture;
    ConsolesWindow w;
    show_consoles(w, true);
    // Closing the connection makes each later query fail.
    Database::current().close();
    enter_console(w, 0, "5", 0);
    w.addButton->click();
    ASSERT_EQ(capture.messages.size(), 1);
    // The failure is shown with the database message prefix, and the entered address is kept.
    EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n")) << capture.messages[0].toStdString();
    EXPECT_EQ(w.addressEdit->text(), "5") << "the entry stays for another try";
    // The close check's query fails too: a second message appears, the window closes anyway, and
    // nothing is chosen.
    w.exitButton->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(capture.messages.size(), 2);
    EXPECT_EQ(state.chosen.console.key, 0);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// ---- dipsticks window ------------------------------------------------------

struct DipstickAddCase {
    const char *number;
    int channel, power, version;
    const char *message;
    const char *focus;
};

TEST(DipsticksWindow, AddingChecksEachFieldThenStoresTheRowWithTheNextKey)
{
    Yard home;
    // Dipstick keys 1 and 4 already exist, so the next key is 5, counted across all consoles.
    seed({"1|COM1|10|0|1|0", "2|COM2|20|0|0|0"}, {"1|1|11|1|0|0|1|0", "4|2|22|1|0|0|1|0"});
    Capture capture;
    DipsticksWindow w;
    show_dipsticks(w, 1, 10, true, true);
    EXPECT_EQ(focused(w), "Edit1");
    // The count covers every live dipstick, console 2's included.
    EXPECT_EQ(state.live_dipsticks, 2);
    // Fields are checked in order (number, channel, power, version), and then the number's upper
    // bound.
    const DipstickAddCase cases[] = {
        {"", 0, 0, 0, "Введите № метрштока", "Edit1"},
        {"5", -1, 0, 0, "Выберите частоту канала", "ComboBox1"},
        {"5", 0, -1, 0, "Выберите мощность передатчика", "ComboBox2"},
        {"5", 0, 0, -1, "Выберите версию ПУ", "ComboBox3"},
        {"65536", 3, 3, 1, "Номер метрoштока не может быть больше 65535!", "Edit1"},
    };
    for (const DipstickAddCase &c : cases) {
        SCOPED_TRACE(c.message);
        capture.messages.clear();
        enter_dipstick(w, c.number, c.channel, c.power, c.version);
        w.addButton->click();
        EXPECT_EQ(capture.messages, QStringList({c.message}));
        EXPECT_EQ(focused(w), c.focus);
    }
    capture.messages.clear();
    // Channel index 3 is stored as N_KANAL 4, power index 2 as 2, and version index 1 as 1.
    enter_dipstick(w, "65535", 3, 2, 1);
    w.addButton->click();
    // Number 0 is accepted when adding. Marked current, it clears dipstick 1's mark but not that
    // of console 2's dipstick 4.
    enter_dipstick(w, "0", 1, 3, 0, true);
    w.addButton->click();
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_EQ(dipsticks(), QStringList({"1|1|11|1|0|0|0|0", "4|2|22|1|0|0|1|0", "5|1|65535|4|2|1|0|0",
                                        "6|1|0|2|3|0|1|0"}));
    EXPECT_EQ(state.live_dipsticks, 4) << "counted after the row is in";
    // The list shows console 1's rows only: 1, 5 and 6.
    EXPECT_EQ(grid_texts(w.dipstickList).size(), 3);
    EXPECT_EQ(w.dipstickList->currentRow(), 2);
    EXPECT_EQ(w.numberEdit->text(), "");
    for (QComboBox *c : {w.channelCombo, w.powerCombo, w.versionCombo})
        EXPECT_EQ(c->currentIndex(), -1);
    // After an add every field is cleared except the current box, which stays checked.
    EXPECT_TRUE(w.currentBox->isChecked());
    EXPECT_EQ(focused(w), "Edit1");
}

TEST(DipsticksWindow, FirstDipstickGetsKeyOne)
{
    Yard home;
    seed({"1|COM1|10|0|1|0"});
    Capture capture;
    DipsticksWindow w;
    show_dipsticks(w, 1, 10, true, true);
    // "00042" is stored as 42, and the first dipstick in an empty table gets key 1.
    enter_dipstick(w, "00042", 0, 0, 0);
    w.addButton->click();
    EXPECT_EQ(dipsticks(), QStringList({"1|1|42|1|0|0|0|0"}));
}

TEST(DipsticksWindow, DeletingAndMarkingWorkOnTheSelectedRowOfThisConsole)
{
    Yard home;
    seed({"1|COM1|10|0|1|0", "2|COM2|20|0|0|0"},
         {"1|1|0|1|0|0|0|0", "2|1|12|1|0|0|1|0", "3|1|13|1|0|1|0|0", "4|2|22|1|0|0|1|0"});
    Capture capture;
    DipsticksWindow w;
    // Opened from the consoles window for console 1, in edit mode. Row 1 is the current dipstick
    // 2.
    show_dipsticks(w, 1, 10, false, true);
    ASSERT_EQ(w.dipstickList->currentRow(), 1);

    right_click_row(w.dipstickList, 0);
    EXPECT_EQ(capture.messages, QStringList({"Введите № метроштока"}));
    // Dipstick 3 becomes current and dipstick 2 loses its mark. Console 2's dipstick 4 keeps its
    // mark.
    right_click_row(w.dipstickList, 2);
    EXPECT_EQ(dipsticks(), QStringList({"1|1|0|1|0|0|0|0", "2|1|12|1|0|0|0|0", "3|1|13|1|0|1|1|0",
                                        "4|2|22|1|0|0|1|0"}));
    EXPECT_EQ(w.dipstickList->currentRow(), 2);

    // Deleting dipstick 3 sets DEL to 1, clears its mark, and drops it from the list.
    w.deleteButton->click();
    EXPECT_EQ(dipsticks(), QStringList({"1|1|0|1|0|0|0|0", "2|1|12|1|0|0|0|0", "3|1|13|1|0|1|0|1",
                                        "4|2|22|1|0|0|1|0"}));
    EXPECT_EQ(state.live_dipsticks, 3) << "counted after the row is gone";
    EXPECT_EQ(w.dipstickList->rowCount(), 2);

    w.setEditMode(false);
    // In view mode a right click marks nothing.
    right_click_row(w.dipstickList, 1);
    EXPECT_EQ(dipsticks()[1], "2|1|12|1|0|0|0|0");
    EXPECT_FALSE(w.deleteButton->isEnabled());
    EXPECT_TRUE(w.versionCombo->isEnabled()) << "view mode leaves the version list enabled";
    EXPECT_EQ(capture.messages.size(), 1);
}

TEST(DipsticksWindow, FromTheMainMenuClosingChoosesTheCurrentDipstickAndLogs)
{
    Yard home;
    // Dipstick 1 has NULL channel and power, and neither dipstick is current.
    seed({"1|COM1|10|0|1|0"}, {"1|1|11|null|null|0|0|0", "2|1|12|3|2|1|0|0"});
    state.link.dipstick.number = 11;
    state.link.dipstick.version = 0;
    Capture capture;
    DipsticksWindow w;
    show_dipsticks(w, 1, 10, true, true);
    // No current dipstick holds the window open, and the NULLs are filled on the way.
    w.exitButton->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(capture.messages, QStringList({"Хотя бы один № метрштока должен быть текущим"}));
    EXPECT_TRUE(capture.questions.isEmpty()) << "this window offers no way out";
    EXPECT_EQ(dipsticks()[0], "1|1|11|1|0|0|0|0") << "empty channel and power filled";

    // Marking dipstick 2 and pressing Escape closes through the same check. Opened from the main
    // menu, the window chooses dipstick 2 (number 12, version 1) and leaves the link alone.
    right_click_row(w.dipstickList, 1);
    ui::press_key(w.numberEdit, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(state.chosen.dipstick.key, 2);
    EXPECT_EQ(state.chosen.dipstick.number, 12);
    EXPECT_EQ(state.chosen.dipstick.version, 1);
    EXPECT_EQ(state.link.dipstick.key, 0);
    // The entry lines carry the link values set above, 11 and 0, and the exit lines carry the
    // chosen dipstick.
    EXPECT_EQ(log_lines(home), QStringList({
        "Вход в установки для метрштока.Данные при входе:", "Номер метршт.- 11.", "Версия ПУ- 0.",
        "Выход из установок для метрштока.Данные при выходе:", "Номер метршт.- 12.", "Версия ПУ- 1."}));
}

TEST(DipsticksWindow, ViewModeReportsAMissingCurrentDipstickButLetsTheUserOut)
{
    Yard home;
    // Channel and power 9 would fail the edit-mode check, and no dipstick is current.
    seed({"1|COM1|10|0|1|0"}, {"1|1|11|9|9|0|0|0"});
    state.chosen.dipstick.key = 77;
    Capture capture;
    DipsticksWindow w;
    show_dipsticks(w, 1, 10, true, false);
    w.exitButton->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(capture.messages, QStringList({"Хотя бы один № метрштока должен быть текущим"}));
    // In view mode the message is shown but the window closes, and the earlier choice stays.
    EXPECT_EQ(state.chosen.dipstick.key, 77);
}

TEST(DipsticksWindow, CloseCheckInEditModeHoldsOnBadRows)
{
    // The bad row is dipstick 2: "console|N_MS|N_KANAL|POWER".
    const QPair<const char *, const char *> cases[] = {
        {"1|null|9|9", "Значение № метроштока не может быть пустым"},
        {"1|5|9|4", "Значение мощности должно находится между 0 и 3"},
        {"1|5|0|-1", "Значение мощности должно находится между 0 и 3"},
        {"1|5|5|3", "Значение частоты канала  должно находится между 1 и 4"},
        {"1|5|0|0", "Значение частоты канала  должно находится между 1 и 4"},
        {"2|22|1|7", "Значение мощности должно находится между 0 и 3"},  // another console's row counts too
    };
    // Example: "1|null|9|9" seeds 2|1|null|9|9|0|0|0, which is key 2, console 1, no number,
    // channel 9, power 9, version 0, not current, not deleted. The number is checked first, then
    // power, then channel.
    for (const auto &[bad, message] : cases) {
        SCOPED_TRACE(bad);
        Yard home;
        // Dipstick 3 is deleted: never held against closing.
        seed({"1|COM1|10|0|1|0", "2|COM2|20|0|0|0"},
             {"1|1|11|1|0|0|1|0", QString("2|%1|0|0|0").arg(bad), "3|2|6|1|0|0|0|1"});
        Capture capture;
        DipsticksWindow w;
        show_dipsticks(w, 1, 10, false, true);
        w.exitButton->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(capture.messages, QStringList({message}));
        EXPECT_TRUE(capture.questions.isEmpty()) << "this window offers no way out";
        EXPECT_EQ(focused(w), "DBGrid1");
        // The bad row of another console cannot be selected in this list, so the cursor part is
        // skipped.
        if (bad[0] != '1')
            continue;
        EXPECT_EQ(w.dipstickList->currentRow(), 0) << "the check leaves the cursor on the current dipstick";
        w.dipstickList->setCurrentRow(1);
        // A deleted row is not held against closing, so removing the bad row lets the window
        // close.
        w.deleteButton->click(); // deleting the bad row lets the window close
        w.exitButton->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(state.chosen.dipstick.key, 0) << "opened from the consoles window: nothing chosen";
    }
}

TEST(DipsticksWindow, EnterAndArrowsMoveThroughTheFieldsAndListsTakeNoTyping)
{
    Yard home;
    seed({"1|COM1|10|0|1|0"});
    Capture capture;
    DipsticksWindow w;
    show_dipsticks(w, 1, 10, true, true);
    const QStringList fields = {"Edit1", "ComboBox1", "ComboBox2", "ComboBox3", "CheckBox1"};
    // Return on the edit and on the second combo moves focus on, and so does Down on the first and
    // third combo, so Down moves between fields here rather than choosing.
    for (int i = 0; i + 1 < fields.size(); ++i) {
        ui::press_key(w.findChild<QWidget *>(fields[i]), i % 2 ? Qt::Key_Down : Qt::Key_Return);
        EXPECT_EQ(focused(w), fields[i + 1]);
    }
    // Enter and Down on "текущий " go nowhere.
    for (int key : {Qt::Key_Return, Qt::Key_Down}) {
        ui::press_key(w.currentBox, key);
        EXPECT_EQ(focused(w), "CheckBox1");
    }
    // Up walks back through the same fields in reverse.
    for (int i = fields.size() - 1; i > 0; --i) {
        ui::press_key(w.findChild<QWidget *>(fields[i]), Qt::Key_Up);
        EXPECT_EQ(focused(w), fields[i - 1]);
    }
    // Up on the first field wraps round to "текущий ".
    ui::press_key(w.numberEdit, Qt::Key_Up);
    EXPECT_EQ(focused(w), "CheckBox1");
    // Neither a typed digit nor PageDown chooses anything in these combos.
    for (QComboBox *c : {w.channelCombo, w.powerCombo, w.versionCombo}) {
        ui::press_key(c, Qt::Key_1, "1");
        ui::press_key(c, Qt::Key_PageDown);
        EXPECT_EQ(c->currentIndex(), -1);
    }
    // The number takes digits only, so "4x2" leaves "42".
    for (const char *t : {"4", "x", "2"})
        ui::press_key(w.numberEdit, 0, t);
    EXPECT_EQ(w.numberEdit->text(), "42");
    EXPECT_EQ(w.numberEdit->maxLength(), 9);
    EXPECT_TRUE(dipsticks().isEmpty());

    // Down on the last row of the list adds nothing; Esc on the list closes the window.
    enter_dipstick(w, "7", 0, 0, 0, true);
    w.addButton->click();
    ASSERT_EQ(w.dipstickList->rowCount(), 1);
    // Down on the last row neither adds a row nor moves the cursor.
    ui::press_key(w.dipstickList, Qt::Key_Down);
    EXPECT_EQ(w.dipstickList->rowCount(), 1);
    EXPECT_EQ(w.dipstickList->currentRow(), 0);
    EXPECT_EQ(dipsticks().size(), 1);
    // Escape on the list closes the window. The one dipstick is current and valid, so no message
    // appears.
    ui::press_key(w.dipstickList, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(capture.messages.isEmpty());
}

} // namespace
