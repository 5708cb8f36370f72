// Custodian, bailor and shipping station windows against a real database.
#include "database.h"
#include "dbtestsupport.h"
#include "messages.h"
#include "row_list.h"
#include "station_window.h"
#include "party_window.h"
#include "keys.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>

using namespace zire;
using namespace zire::refdata;
using namespace zire::test;
using zire::ui::Capture;

namespace {

// PR tells the two kinds apart: the custodian is stored under PR=1, the bailor under PR=2, as the
// dumps below show.
const QString xran_table = QStringLiteral("select PR,NAMEX,ADDR,TEL,FAX from XRAN order by PR");

// Reads the four edit fields in order: name, address, phone, fax.
QStringList fields(QDialog &d)
{
    QStringList out;
    for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4"})
        out << child<QLineEdit>(d, name)->text();
    return out;
}

// values must hold at least four entries; index i goes to field Edit(i+1).
void fill(QDialog &d, const QStringList &values)
{
    const char *names[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
    for (int i = 0; i < 4; ++i)
        child<QLineEdit>(d, names[i])->setText(values[i]);
}

// The kind is set before opening because the title and the loaded fields depend on it; shown_first
// is what the fields must hold on opening, that is, that kind's stored row, and a save must close
// the window.
void save_party(Capture &capture, int kind, const QStringList &values, const QStringList &shown_first)
{
    party_window()->kind = refdata::PartyKind(kind);
    run(capture, party_window(), [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), kind == 1 ? "Организация-хранитель" : "Поклажедатель");
        EXPECT_EQ(fields(d), shown_first);
        fill(d, values);
        party_window()->saveParty();
        EXPECT_FALSE(d.isVisible());
    });
}

} // namespace

// The first save of a kind inserts its row; later saves of the same kind replace that row, so XRAN
// never holds more than one row per PR.
TEST(PartyWindow, EachKindKeepsItsOwnRowInsertedFirstUpdatedLater)
{
    DbHome home;
    Capture capture;
    const QStringList empty{"", "", "", ""};
    // Leading blanks are kept as typed.
    save_party(capture, 1, {"ООО \"Нефтебаза\"", "г. Омск, ул. Лесная, 1", "  22-33-44", "22-33-45"}, empty);
    EXPECT_EQ(dump(xran_table),
              QStringList{"1|ООО \"Нефтебаза\"|г. Омск, ул. Лесная, 1|22-33-44|22-33-45"});
    // The bailor opened right after the custodian shows its own (empty) data.
    save_party(capture, 2, {"АО 'Владелец'", "Москва", "", ""}, empty);
    // The custodian's second save updates row 1 in place: the table still has two rows, and the
    // cleared fields become empty texts.
    save_party(capture, 1, {"ООО Нефтебаза", "", "", ""},
               {"ООО \"Нефтебаза\"", "г. Омск, ул. Лесная, 1", "  22-33-44", "22-33-45"});
    EXPECT_EQ(dump(xran_table),
              (QStringList{"1|ООО Нефтебаза|||", "2|АО 'Владелец'|Москва||"}));
    // No field is required: all empty is stored as empty texts.
    save_party(capture, 2, empty, {"АО 'Владелец'", "Москва", "", ""});
    EXPECT_EQ(dump(xran_table), (QStringList{"1|ООО Нефтебаза|||", "2||||"}));
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST(PartyWindow, FieldsFormARingAndExitChangesNothing)
{
    DbHome home;
    Capture capture;
    party_window()->kind = refdata::PartyKind::Custodian;
    run(capture, party_window(), [](QDialog &d) {
        // The captions, including their misspelling, are checked as the window shows them.
        const QStringList captions{"Наименовние :", "Адрес :", "Телефон :", "Факс :"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(child<QLabel>(d, QStringLiteral("Label%1").arg(i + 1).toLatin1())->text(), captions[i]);
            EXPECT_EQ(child<QLineEdit>(d, QStringLiteral("Edit%1").arg(i + 1).toLatin1())->maxLength(), 100);
        }
        EXPECT_EQ(focus(d), "Edit1");
        const QStringList down{"Edit2", "Edit3", "Edit4", "Edit1"};
        for (int i = 0; i < 4; ++i) {
            // Even steps press Return and odd steps Down; both move forward, and Down from Edit4
            // wraps to Edit1.
            ui::press_key(d.focusWidget(), i % 2 ? Qt::Key_Down : Qt::Key_Return);
            EXPECT_EQ(focus(d), down[i]);
        }
        // Up moves backward and wraps from Edit1 to Edit4.
        const QStringList up{"Edit4", "Edit3", "Edit2", "Edit1"};
        for (const QString &expected : up) {
            ui::press_key(d.focusWidget(), Qt::Key_Up);
            EXPECT_EQ(focus(d), expected);
        }
        fill(d, {"x", "y", "z", "w"});
        // closeWindow drops the four filled values: the table is still empty afterwards.
        party_window()->closeWindow();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(dump(xran_table).isEmpty());
    run(capture, party_window(), [](QDialog &d) {
        // Escape closes the window as well.
        ui::press_key(d.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST(StationWindow, RefusesEmptyInsertsOnceThenUpdates)
{
    DbHome home;
    Capture capture;
    run(capture, station_window(), [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Станция отгрузки");
        EXPECT_EQ(child<QLabel>(d, "Label1")->text(), "Наименование станции отгрузки :");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        EXPECT_EQ(e1->maxLength(), 50);
        EXPECT_EQ(e1->text(), "");
        EXPECT_EQ(focus(d), "Edit1");
        // Return on an empty name neither saves nor shows a message, whereas saveStation on an
        // empty name shows one and keeps the window open.
        ui::press_key(e1, Qt::Key_Return); // Enter on an empty field does nothing
        EXPECT_TRUE(capture.messages.isEmpty());
        station_window()->saveStation();
        EXPECT_EQ(capture.messages, QStringList{"Введите станцию назначения!"});
        EXPECT_TRUE(d.isVisible());
        e1->setText("Омск-Сортировочный");
        // With text, Return saves and closes.
        ui::press_key(e1, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(dump("select NAMESTN from STN"), QStringList{"Омск-Сортировочный"});
    run(capture, station_window(), [](QDialog &d) {
        auto *e1 = child<QLineEdit>(d, "Edit1");
        // Reopening loads the stored name, and saving replaces it, so STN keeps a single row.
        EXPECT_EQ(e1->text(), "Омск-Сортировочный");
        e1->setText("Д'Арбуз");
        station_window()->saveStation();
    });
    EXPECT_EQ(dump("select NAMESTN from STN"), QStringList{"Д'Арбуз"});
    run(capture, station_window(), [](QDialog &d) {
        child<QLineEdit>(d, "Edit1")->setText("не сохранится");
        // Escape closes without saving the typed text.
        ui::press_key(d.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(dump("select NAMESTN from STN"), QStringList{"Д'Арбуз"});
    // The only message in the whole run is the empty-name refusal.
    EXPECT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST(StationWindow, DatabaseFailureIsShownWithTheDriverText)
{
    DbHome home;
    Capture capture;
    // With STN dropped, every access to it fails.
    sql("drop table STN");
    run(capture, station_window(), [](QDialog &d) {
        child<QLineEdit>(d, "Edit1")->setText("Омск");
        station_window()->saveStation();
        // After the failed save the station window stays open.
        EXPECT_TRUE(d.isVisible());
    });
    // Two messages are expected, each starting with the fixed prefix and carrying the driver's
    // text, which names the STN table.
    ASSERT_EQ(capture.messages.size(), 2);
    for (const QString &m : capture.messages) {
        EXPECT_TRUE(m.startsWith("Проблемы обращения к БД Zire.gdb! \n")) << m.toStdString();
        EXPECT_TRUE(m.contains("STN")) << m.toStdString();
    }
}

// varchar columns keep what was typed: blanks at the end come back as typed,
// so saving unchanged data leaves the rows as they were.
TEST(PartyAndStationWindows, TrailingBlanksTypedAreKept)
{
    DbHome home;
    Capture capture;
    // Trailing and leading blanks in every field, and a field of one blank.
    const QStringList typed{"ООО Нефтебаза  ", "Омск ", "22-33-44   ", " "};
    save_party(capture, 2, typed, {"", "", "", ""});
    // The second save opens with the stored values, so they must come back exactly as typed,
    // blanks included.
    save_party(capture, 2, typed, typed);
    // Reads the stored bailor row directly, bypassing the window, to compare it with what was
    // typed.
    const Rows rows = Database::current().select("select NAMEX,ADDR,TEL,FAX from XRAN where PR=2");
    ASSERT_EQ(rows.size(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[0].value(i).toString(), typed[i]);

    run(capture, station_window(), [](QDialog &d) {
        child<QLineEdit>(d, "Edit1")->setText("Омск-Сортировочный  ");
        station_window()->saveStation();
    });
    run(capture, station_window(), [](QDialog &d) {
        EXPECT_EQ(child<QLineEdit>(d, "Edit1")->text(), "Омск-Сортировочный  ");
        station_window()->saveStation();
    });
    EXPECT_EQ(Database::current().select("select NAMESTN from STN").value(0).value(0).toString(),
              "Омск-Сортировочный  ");
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}
