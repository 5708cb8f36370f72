// Operators window, suppliers window and supplier edit window against a real database.
#include "supplier_edit_window.h"
#include "operators_window.h"
#include "suppliers_window.h"
#include "keys.h"
#include "refdata_fixture.h"

#include <QLabel>

using namespace zire;
using namespace zire::refdata;
using namespace zire::test;
using zire::ui::Capture;

namespace {

// The dump covers every OPERATOR row, including those marked DEL=1, ordered by key, so the
// assertions see the whole table and not only the rows the window lists; an empty CODEOP shows as
// nothing between two bars.
const QString op_table = QStringLiteral("select KODOP,FIO,CODEOP,DEL from OPERATOR order by KODOP");
const QString post_table = QStringLiteral("select KODSEND,NAMESEND,DEL from POSTAV order by KODSEND");

// Keys 3, 4 and 7 leave gaps, and row 7 is marked deleted, so a new operator's key is expected to
// be one above the highest stored key, 7 + 1 = 8, rather than the next free number.
void seed_operators()
{
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(3,'Петров П.П.','12',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(4,'Иванов И.И.','',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(7,'Сидоров С.С.','5',1)");
}
const QStringList seeded_operators{"3|Петров П.П.|12|0", "4|Иванов И.И.||0", "7|Сидоров С.С.|5|1"};

void seed_suppliers()
{
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(2,'ООО Нефтьтранс',0)");
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(4,'АО Заря',0)");
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(6,'Старый поставщик',1)");
}
// The "-1||1" row, with key -1, an empty name and DEL=1, is not inserted by seed_suppliers, so it
// is already in the database DbHome provides; supplier keys go up to 6, so a new supplier gets 7.
const QStringList seeded_suppliers{"-1||1", "2|ООО Нефтьтранс|0", "4|АО Заря|0", "6|Старый поставщик|1"};

} // namespace

// Operators -------------------------------------------------------------------

struct OpCase {
    const char *fio;
    const char *code;
    // Checked with *message, so an empty string means the add is expected to succeed, and
    // added_row then holds the dumped row it should create.
    const char *message; // empty: added
    const char *added_row;
};

// Google Test uses this to name each parameter in failure output, in place of a byte dump of the
// pointers.
void PrintTo(const OpCase &c, std::ostream *os) { *os << "fio '" << c.fio << "' code '" << c.code << "'"; }

class OperatorAdd : public ::testing::TestWithParam<OpCase> {};

// Each case types a name and code, runs addOperator once, then checks focus, the captured
// messages, the edit fields, the grid cursor and the whole OPERATOR table.
TEST_P(OperatorAdd, ChecksEveryRowThenInserts)
{
    const OpCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_operators();
    run(capture, operators_window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        e1->setText(QString::fromUtf8(c.fio));
        e2->setText(QString::fromUtf8(c.code));
        operators_window()->addOperator();
        // Focus goes back to the name field both after a refusal and after a successful add.
        EXPECT_EQ(focus(d), "Edit1");
        if (*c.message) {
            EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
            // A refusal leaves the typed name in place so it can be corrected.
            EXPECT_EQ(e1->text(), QString::fromUtf8(c.fio));
        } else {
            EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("; ").toStdString();
            EXPECT_EQ(e1->text(), "");
            EXPECT_EQ(e2->text(), "");
            // After an add the grid cursor stands on the new operator, shown as "name|code".
            EXPECT_EQ(cursor_row(grid), QString::fromUtf8(c.fio) + "|" + QString::fromUtf8(c.code));
        }
    });
    QStringList expected = seeded_operators;
    if (*c.added_row)
        expected << QString::fromUtf8(c.added_row);
    EXPECT_EQ(dump(op_table), expected);
    // Besides the expected messages, nothing else may have been reported through the capture.
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorAdd,
    ::testing::Values(
        OpCase{"", "1", "Введите ФИО", ""},
        OpCase{"Иванов И.И.", "99", "Оператор с такими данными уже есть в базе данных", ""},
        // Every row counts, the deleted ones too.
        OpCase{"Сидоров С.С.", "", "Оператор с такими данными уже есть в базе данных", ""},
        OpCase{"Кузнецова А.В.", "", "", "8|Кузнецова А.В.||0"},
        OpCase{"Кузнецова А.В.", "123456", "", "8|Кузнецова А.В.|123456|0"},
        OpCase{"О'Брайен Д.", "7", "", "8|О'Брайен Д.|7|0"}));

TEST(OperatorsWindow, ListsLiveOperatorsByNameDeletesAndMovesFocusByKeys)
{
    DbHome home;
    Capture capture;
    seed_operators();
    run(capture, operators_window(), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Установка ФИО операторв");
        EXPECT_EQ(child<QLabel>(d, "Label5")->text(), "(необязательно)");
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "ФИО");
        // Only rows with DEL=0 are listed, sorted by name: Иванов (key 4) comes before Петров (key
        // 3), and Сидоров (DEL=1) is absent.
        EXPECT_EQ(shown(grid), (QStringList{"Иванов И.И.|", "Петров П.П.|12"}));
        EXPECT_EQ(focus(d), "Edit1");
        EXPECT_EQ(e1->maxLength(), 49);
        // Return, Down and Up each move focus between the two fields in both directions.
        for (int key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
            ui::press_key(e1, key);
            EXPECT_EQ(focus(d), "Edit2");
            ui::press_key(e2, key);
            EXPECT_EQ(focus(d), "Edit1");
        }
        // Of "1x234567" only "123456" remains: the letter is not accepted, and after six digits
        // the seventh is not kept.
        for (const char *t : {"1", "x", "2", "3", "4", "5", "6", "7"})
            ui::press_key(e2, Qt::Key_A, QString::fromLatin1(t));
        EXPECT_EQ(e2->text(), "123456");
        ASSERT_TRUE(grid->locate("KODOP", 3));
        // Deleting removes row 3 from the table outright instead of setting DEL, as the final dump
        // shows.
        operators_window()->deleteSelected();
        EXPECT_EQ(shown(grid), QStringList{"Иванов И.И.|"});
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    // The deleted row 7 remains untouched, and so do the fields typed during the key test, since
    // nothing was added.
    EXPECT_EQ(dump(op_table), (QStringList{"4|Иванов И.И.||0", "7|Сидоров С.С.|5|1"}));
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// On an empty table, deleteSelected with no current row changes nothing and shows nothing, and the
// first added operator gets key 1.
TEST(OperatorsWindow, FirstOperatorGetsKeyOneAndDeleteOnEmptyListDoesNothing)
{
    DbHome home;
    Capture capture;
    run(capture, operators_window(), [](QDialog &d) {
        operators_window()->deleteSelected();
        child<QLineEdit>(d, "Edit1")->setText("Орлов О.О.");
        operators_window()->addOperator();
    });
    EXPECT_EQ(dump(op_table), QStringList{"1|Орлов О.О.||0"});
    EXPECT_TRUE(capture.messages.isEmpty());
}

// Suppliers -------------------------------------------------------------------

struct PostCase {
    const char *name;
    const char *message; // empty: added
    const char *added_row;
};

void PrintTo(const PostCase &c, std::ostream *os) { *os << "name '" << c.name << "'"; }

class SupplierAdd : public ::testing::TestWithParam<PostCase> {};

TEST_P(SupplierAdd, ChecksEveryRowThenInserts)
{
    const PostCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_suppliers();
    // Only the name is entered here; suppliers have no code field.
    run(capture, suppliers_window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        e1->setText(QString::fromUtf8(c.name));
        suppliers_window()->addSupplier();
        EXPECT_EQ(focus(d), "Edit1");
        // Unlike the operator test, the name field's text is not checked after a refusal.
        if (*c.message) {
            EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
        } else {
            EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("; ").toStdString();
            EXPECT_EQ(e1->text(), "");
            // The grid shows only the name, so the cursor row is the bare supplier name.
            EXPECT_EQ(cursor_row(grid), QString::fromUtf8(c.name));
        }
    });
    QStringList expected = seeded_suppliers;
    if (*c.added_row)
        expected << QString::fromUtf8(c.added_row);
    EXPECT_EQ(dump(post_table), expected);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupplierAdd,
    ::testing::Values(
        PostCase{"", "Введите наименование поставщика", ""},
        PostCase{"АО Заря", "Поставщик с таким наименованием уже есть в базе данных", ""},
        PostCase{"Старый поставщик", "Поставщик с таким наименованием уже есть в базе данных", ""},
        PostCase{"АО ЗАРЯ", "", "7|АО ЗАРЯ|0"},
        PostCase{"ТД \"Д'Ойл\"", "", "7|ТД \"Д'Ойл\"|0"}));

TEST(SuppliersWindow, EnterAddsOnlyWithTextAndEscDoesNotClose)
{
    DbHome home;
    Capture capture;
    seed_suppliers();
    run(capture, suppliers_window(), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Поставщики");
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        EXPECT_EQ(e1->maxLength(), 30);
        // The placeholder -1 and the deleted supplier 6 are not listed, and the live rows are
        // sorted by name.
        EXPECT_EQ(shown(grid), (QStringList{"АО Заря", "ООО Нефтьтранс"}));
        // On opening, the cursor stands on the first listed row.
        EXPECT_EQ(cursor_row(grid), "АО Заря");
        // Return on an empty field adds nothing and shows no message; the only new row at the end
        // comes from the second Return.
        ui::press_key(e1, Qt::Key_Return);
        e1->setText("ИП Смирнов");
        ui::press_key(e1, Qt::Key_Return);
        EXPECT_EQ(cursor_row(grid), "ИП Смирнов");
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()); // the suppliers window has no key for closing
        suppliers_window()->closeWindow();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(dump(post_table), seeded_suppliers + QStringList{"7|ИП Смирнов|0"});
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

struct PostDeleteCase {
    // SQL statement run before the window opens to make a waybill row refer to a supplier, or
    // empty for none.
    const char *referring;
    bool refused;
};

void PrintTo(const PostDeleteCase &c, std::ostream *os) { *os << (*c.referring ? c.referring : "unused"); }

class SupplierDelete : public ::testing::TestWithParam<PostDeleteCase> {};

// Supplier 4 is selected and deleted; the delete must be refused when TTN_TC or TTN_TCY has a row
// with KODSEND=4, and allowed otherwise.
TEST_P(SupplierDelete, RefusedWhileTankCarsReferToIt)
{
    const PostDeleteCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_suppliers();
    if (*c.referring)
        sql(QString::fromUtf8(c.referring));
    run(capture, suppliers_window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        ASSERT_TRUE(grid->locate("KODSEND", 4));
        suppliers_window()->deleteSelected();
        // After an allowed delete the list keeps only ООО Нефтьтранс; after a refusal both live
        // suppliers stay.
        EXPECT_EQ(shown(grid).size(), c.refused ? 2 : 1);
    });
    if (c.refused) {
        EXPECT_EQ(capture.messages,
                  QStringList{"Поставщик используется в данных по цистернам. Удаление невозможно!"});
        EXPECT_EQ(dump(post_table), seeded_suppliers);
    } else {
        EXPECT_TRUE(capture.messages.isEmpty());
        // An allowed delete removes row 4 from POSTAV outright.
        EXPECT_EQ(dump(post_table), (QStringList{"-1||1", "2|ООО Нефтьтранс|0", "6|Старый поставщик|1"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupplierDelete,
    ::testing::Values(
        PostDeleteCase{"", false},
        PostDeleteCase{"insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,-1,'1',2)", false},
        PostDeleteCase{"insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,-1,'1',4)", true},
        PostDeleteCase{"insert into TTN_TCY(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,-1,'1',4)", true}));

struct PostEditCase {
    const char *name;
    bool by_enter;
    const char *message;  // empty: saved and closed
    // Row 4 is the third line of the dump, after -1 and 2, hence value(2) below.
    const char *row_after; // POSTAV row 4 afterwards
};

void PrintTo(const PostEditCase &c, std::ostream *os)
{
    *os << "name '" << c.name << "'" << (c.by_enter ? " by Enter" : "");
}

class SupplierEdit : public ::testing::TestWithParam<PostEditCase> {};

TEST_P(SupplierEdit, ChecksAChangedNameAgainstEveryRow)
{
    const PostEditCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_suppliers();
    bool open_after = false;
    // The script runs on the edit dialog that editSupplier opens from the list, and records
    // whether it is still open after the save attempt.
    capture.script("TF_editpost", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Редактирование поставщика");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        // The edit field takes one character fewer than the 30 of the list window's field.
        EXPECT_EQ(e1->maxLength(), 29);
        EXPECT_EQ(e1->text(), "АО Заря");
        // The edit window learns the key of the row under the list's cursor.
        EXPECT_EQ(supplier_edit_window()->supplierKey, 4);
        e1->setText(QString::fromUtf8(c.name));
        if (c.by_enter)
            ui::press_key(e1, Qt::Key_Return);
        else
            supplier_edit_window()->saveSupplier();
        open_after = d.isVisible();
    });
    run(capture, suppliers_window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        ASSERT_TRUE(grid->locate("KODSEND", 4));
        suppliers_window()->editSupplier();
        // After the edit dialog closes, the list's cursor is back on supplier 4.
        EXPECT_EQ(ui::int_of(*grid->current(), "KODSEND"), 4);
    });
    if (*c.message)
        EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
    else
        EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("; ").toStdString();
    // The dialog stays open after a refusal and after Return on an empty name (which shows no
    // message); in every other case the save closes it.
    EXPECT_EQ(open_after, *c.message || (c.by_enter && !*c.name));
    EXPECT_EQ(dump(post_table).value(2), QString::fromUtf8(c.row_after));
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupplierEdit,
    ::testing::Values(
        PostEditCase{"АО Заря", false, "", "4|АО Заря|0"},
        PostEditCase{"", false, "Введите наименование поставщика", "4|АО Заря|0"},
        PostEditCase{"", true, "", "4|АО Заря|0"}, // Enter on an empty field does nothing
        PostEditCase{"ООО Нефтьтранс", false, "Поставщик с таким наименованием уже есть в базе данных", "4|АО Заря|0"},
        PostEditCase{"Старый поставщик", true, "Поставщик с таким наименованием уже есть в базе данных",
                     "4|АО Заря|0"},
        PostEditCase{"АО \"Заря'\"", true, "", "4|АО \"Заря'\"|0"}));
