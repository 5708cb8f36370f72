// The products, operators and suppliers windows (one list window each, with
// its edit window where there is one) against a real database.
#include "database.h"
#include "dbtestsupport.h"
#include "messages.h"
#include "row_list.h"
#include "keys.h"
#include "operators_window.h"
#include "product_edit_window.h"
#include "products_window.h"
#include "supplier_edit_window.h"
#include "suppliers_window.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <functional>

using namespace zire;
using namespace zire::refdata;
using namespace zire::test;
using zire::ui::Capture;

namespace {

// The query selects every row, hidden ones (DEL=1) included, in key order, so an expected list can
// be compared with the whole table and a newly added row comes last.
const QString np_table = QStringLiteral("select KODNP,NAMENP,CODENP,DEL from NP order by KODNP");
const QString op_table = QStringLiteral("select KODOP,FIO,CODEOP,DEL from OPERATOR order by KODOP");
const QString post_table = QStringLiteral("select KODSEND,NAMESEND,DEL from POSTAV order by KODSEND");

// Placeholder (-1) from the set-up, two live products and a hidden one.
void seed_products()
{
    // Keys 1, 2 and 5 leave gaps, and 5 is hidden, so the largest key is 5 and the add cases
    // expect the next product to get 6.
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Дизельное топливо','0050',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Бензин АИ-92','0092',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(5,'Мазут','0100',1)");
}
// dump() joins the selected columns with '|'. The placeholder row from the set-up has an empty
// name and code and DEL 1, which gives "-1|||1".
const QStringList seeded{"-1|||1", "1|Дизельное топливо|0050|0", "2|Бензин АИ-92|0092|0", "5|Мазут|0100|1"};

void seed_operators()
{
    // Operator 4 has an empty code and 7 is deleted, so the largest key is 7 and the next operator
    // gets 8.
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(3,'Петров П.П.','12',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(4,'Иванов И.И.','',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(7,'Сидоров С.С.','5',1)");
}
// OPERATOR holds no placeholder row after the set-up, so no -1 row leads this list, unlike the NP
// and POSTAV lists.
const QStringList seeded_operators{"3|Петров П.П.|12|0", "4|Иванов И.И.||0", "7|Сидоров С.С.|5|1"};

void seed_suppliers()
{
    // Supplier 6 is hidden and is also the largest key, so the next supplier gets 7.
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(2,'ООО Нефтьтранс',0)");
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(4,'АО Заря',0)");
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(6,'Старый поставщик',1)");
}
// The POSTAV placeholder has an empty name and DEL 1, which gives "-1||1".
const QStringList seeded_suppliers{"-1||1", "2|ООО Нефтьтранс|0", "4|АО Заря|0", "6|Старый поставщик|1"};

// What the shared cases need to know of a list window.
struct ListWindowCase {
    // The label PrintTo uses for a parameter.
    const char *name;
    // Called again wherever the window is needed, inside run() as well as to hand it to run().
    std::function<ListWindow *()> window;
    // Calls the add slot directly instead of clicking the button, so the checks run at once and
    // without events.
    std::function<void()> add;   // "Добавить"
    void (*seed)();
    QString table;               // its rows, as dump() shows them
    QStringList seeded;          // the rows after seed()
    QStringList fields;          // entry fields in order
    // The column grid->locate searches when the delete cases move the cursor to delete_key.
    const char *key_field;
    int delete_key;              // the row the delete cases act on
    // The operators case leaves this empty: no DeleteCase uses operators.
    const char *in_use_message;  // deleting a row tank cars refer to
};

// Edit1 takes the name and Edit2 the code. Key 2 is "Бензин АИ-92", the product the refusing
// delete cases make a tank car refer to.
const ListWindowCase products{"products", [] { return products_window(); }, [] { products_window()->addProduct(); },
                              seed_products, np_table, seeded, {"Edit1", "Edit2"}, "KODNP", 2,
                              "Нефтепродукт используется в данных по цистернам. Удаление невозможно!"};
// The deleted operator 7 stays in the table, and the add cases count it as taken.
const ListWindowCase operators{"operators", [] { return operators_window(); },
                               [] { operators_window()->addOperator(); }, seed_operators, op_table,
                               seeded_operators, {"Edit1", "Edit2"}, "KODOP", 3, ""};
// Suppliers have one entry field. Key 4 is "АО Заря", one of the two live suppliers.
const ListWindowCase suppliers{"suppliers", [] { return suppliers_window(); },
                               [] { suppliers_window()->addSupplier(); }, seed_suppliers, post_table,
                               seeded_suppliers, {"Edit1"}, "KODSEND", 4,
                               "Поставщик используется в данных по цистернам. Удаление невозможно!"};

} // namespace

// Adding, in every list window ------------------------------------------------

struct AddCase {
    // Points at one of the three ListWindowCase objects above, so one suite covers all windows.
    const ListWindowCase *window;
    // Fields past the end of this list are set to an empty string through value(i).
    QStringList typed;     // into the entry fields, in order
    const char *message;   // empty: added
    // Object name of the widget expected to have focus after the add.
    const char *focus;
    const char *shown;     // refused: the fields afterwards; added: the row the cursor stands on
    const char *added_row; // as dump() shows it
};

// gtest prints a parameter with this, for example products 'Керосин' '92'.
void PrintTo(const AddCase &c, std::ostream *os)
{
    *os << c.window->name << " '" << c.typed.join("' '").toStdString() << "'";
}

// Holds no state: each case gets its data from GetParam().
class ListWindowAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(ListWindowAdd, ChecksThenInserts)
{
    // A copy, so the lambda below can capture it by reference for the whole run.
    const AddCase c = GetParam();
    const ListWindowCase &w = *c.window;
    // The whole-table checks at the end assume this database holds only the set-up rows plus what
    // seed() adds.
    DbHome home;
    Capture capture;
    w.seed();
    // run() shows the window and calls the lambda with its dialog. Messages the window shows end
    // up in capture.messages.
    run(capture, w.window(), [&](QDialog &d) {
        // ui::RowList is the list that cursor_row() and shown() read.
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        QList<QLineEdit *> fields;
        for (const QString &name : w.fields)
            fields << child<QLineEdit>(d, name.toLatin1().constData());
        for (int i = 0; i < fields.size(); ++i)
            fields[i]->setText(c.typed.value(i));
        // The add runs with the fields exactly as set, without the key filters the typing tests
        // use.
        w.add();
        // focus(d) gives the object name of the focused widget.
        EXPECT_EQ(focus(d), c.focus);
        QStringList texts;
        for (QLineEdit *e : fields)
            texts << e->text();
        // A non-empty message means refused. Exactly that one message must appear, and the fields
        // keep their text after any padding, as "Бензин АИ-92|0007" shows.
        if (*c.message) {
            EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(texts.join('|'), QString::fromUtf8(c.shown));
        } else {
            EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("; ").toStdString();
            EXPECT_EQ(texts.join(""), "");
            // cursor_row joins the shown columns of the current row with '|', for example
            // "Керосин|0007".
            EXPECT_EQ(cursor_row(grid), QString::fromUtf8(c.shown));
        }
    });
    // Appending works because the new key is one above the largest and np_table sorts by key.
    // Products after seed_products: max 5 + 1 = 6, so the row comes last.
    QStringList expected = w.seeded;
    if (*c.added_row)
        expected << QString::fromUtf8(c.added_row);
    EXPECT_EQ(dump(w.table), expected);
    // Any window or message that Capture had no script for would be listed here.
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// Worked keys: products 5 → 6, operators 7 → 8, suppliers 6 → 7, hidden or deleted rows included.
// The name check comes before the code is padded: with an empty name, "7" stays "7", while "Бензин
// АИ-92" with "7" shows "0007". The supplier name check tells case apart, so "АО ЗАРЯ" is added
// next to "АО Заря".
INSTANTIATE_TEST_SUITE_P(
    Cases, ListWindowAdd,
    ::testing::Values(
        // Products: the code is padded to four digits before the checks.
        AddCase{&products, {"", "7"}, "Введите наименование НП", "Edit1", "|7", ""},
        AddCase{&products, {"", ""}, "Введите наименование НП", "Edit1", "|", ""},
        AddCase{&products, {"Керосин", ""}, "Введите код НП", "Edit2", "Керосин|", ""},
        AddCase{&products, {"Бензин АИ-92", "7"}, "НП с таким наименованием уже есть в базе данных", "Edit1",
                "Бензин АИ-92|0007", ""},
        AddCase{&products, {"Керосин", "92"}, "НП с таким кодом уже есть в базе данных", "Edit2", "Керосин|0092", ""},
        AddCase{&products, {"Керосин", "0050"}, "НП с таким кодом уже есть в базе данных", "Edit2",
                "Керосин|0050", ""},
        // Only live rows count: a hidden product's name and code are free again.
        AddCase{&products, {"Мазут", "100"}, "", "Edit1", "Мазут|0100", "6|Мазут|0100|0"},
        AddCase{&products, {"Керосин", "7"}, "", "Edit1", "Керосин|0007", "6|Керосин|0007|0"},
        // Typed text is bound, so an apostrophe is stored as typed.
        AddCase{&products, {"Масло 'М-8'", "1234"}, "", "Edit1", "Масло 'М-8'|1234", "6|Масло 'М-8'|1234|0"},
        AddCase{&products, {"x' or '1'='1", "8"}, "", "Edit1", "x' or '1'='1|0008", "6|x' or '1'='1|0008|0"},
        // Operators: every row counts, the deleted ones too.
        AddCase{&operators, {"", "1"}, "Введите ФИО", "Edit1", "|1", ""},
        AddCase{&operators, {"Иванов И.И.", "99"}, "Оператор с такими данными уже есть в базе данных", "Edit1",
                "Иванов И.И.|99", ""},
        AddCase{&operators, {"Сидоров С.С.", ""}, "Оператор с такими данными уже есть в базе данных", "Edit1",
                "Сидоров С.С.|", ""},
        AddCase{&operators, {"Кузнецова А.В.", ""}, "", "Edit1", "Кузнецова А.В.|", "8|Кузнецова А.В.||0"},
        AddCase{&operators, {"Кузнецова А.В.", "123456"}, "", "Edit1", "Кузнецова А.В.|123456",
                "8|Кузнецова А.В.|123456|0"},
        AddCase{&operators, {"О'Брайен Д.", "7"}, "", "Edit1", "О'Брайен Д.|7", "8|О'Брайен Д.|7|0"},
        // Suppliers: every row counts, the hidden ones too.
        AddCase{&suppliers, {""}, "Введите наименование поставщика", "Edit1", "", ""},
        AddCase{&suppliers, {"АО Заря"}, "Поставщик с таким наименованием уже есть в базе данных", "Edit1",
                "АО Заря", ""},
        AddCase{&suppliers, {"Старый поставщик"}, "Поставщик с таким наименованием уже есть в базе данных",
                "Edit1", "Старый поставщик", ""},
        AddCase{&suppliers, {"АО ЗАРЯ"}, "", "Edit1", "АО ЗАРЯ", "7|АО ЗАРЯ|0"},
        AddCase{&suppliers, {"ТД \"Д'Ойл\""}, "", "Edit1", "ТД \"Д'Ойл\"", "7|ТД \"Д'Ойл\"|0"}));

// Deleting a row tank cars refer to --------------------------------------------

struct DeleteCase {
    // Only products and suppliers appear in the cases below.
    const ListWindowCase *window;
    // An insert into TTN_TC or TTN_TCY. KODNP or KODSEND -1 points at the placeholder row.
    const char *referring; // statement that makes a tank car refer to a row, or empty
    bool refused;
};

// An empty referring statement prints as "unused".
void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.window->name << ": " << (*c.referring ? c.referring : "unused");
}

// Holds no state, like ListWindowAdd.
class ListWindowDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(ListWindowDelete, RefusedWhileTankCarsReferToIt)
{
    const DeleteCase c = GetParam();
    const ListWindowCase &w = *c.window;
    DbHome home;
    Capture capture;
    w.seed();
    // The reference is in the table before the window opens, so it is already there when
    // deleteSelected checks.
    if (*c.referring)
        sql(QString::fromUtf8(c.referring));
    run(capture, w.window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        // ASSERT returns from the lambda only, so when the row is not found the delete is not
        // tried on whatever row the cursor stands on.
        ASSERT_TRUE(grid->locate(w.key_field, w.delete_key));
        // Deletes the row under the cursor, the one locate just chose.
        w.window()->deleteSelected();
        // shown() lists only live rows. Both seeds have two live rows, so 2 remain after a refusal
        // and 1 after a delete.
        EXPECT_EQ(shown(grid).size(), c.refused ? 2 : 1);
    });
    if (c.refused) {
        EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(w.in_use_message)});
        // A refusal changes nothing in the table, hidden rows included.
        EXPECT_EQ(dump(w.table), w.seeded);
    } else {
        EXPECT_TRUE(capture.messages.isEmpty());
        // The deleted row is gone from the table entirely, not marked DEL=1, because dump() lists
        // hidden rows too.
        QStringList rest = w.seeded;
        // Matching the key followed by '|' keeps key 2 from also removing a row such as "20|…".
        rest.removeIf([&](const QString &row) { return row.startsWith(QString::number(w.delete_key) + '|'); });
        EXPECT_EQ(dump(w.table), rest);
    }
}

// A tank car that refers to another row (product 1, supplier 2) does not block the delete. One
// that refers to delete_key in either TTN_TC or TTN_TCY does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListWindowDelete,
    ::testing::Values(
        DeleteCase{&products, "", false},
        DeleteCase{&products, "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,1,'12345678',-1)", false},
        DeleteCase{&products, "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,2,'12345678',-1)", true},
        DeleteCase{&products, "insert into TTN_TCY(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,2,'12345678',-1)", true},
        DeleteCase{&suppliers, "", false},
        DeleteCase{&suppliers, "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,-1,'1',2)", false},
        DeleteCase{&suppliers, "insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,-1,'1',4)", true},
        DeleteCase{&suppliers, "insert into TTN_TCY(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,-1,'1',4)", true}));

// Products ---------------------------------------------------------------------

TEST(ProductsWindow, OpensWithLiveProductsByNameAndTheCursorOnTheLast)
{
    // The product list shows live rows sorted by name, so "Бензин АИ-92" comes before "Дизельное
    // топливо", and the hidden "Мазут" does not appear.
    DbHome home;
    Capture capture;
    seed_products();
    run(capture, products_window(), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Установки по НП");
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Наименование");
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Код");
        EXPECT_EQ(shown(grid), (QStringList{"Бензин АИ-92|0092", "Дизельное топливо|0050"}));
        // The cursor starts on the last row by name, not the last by key.
        EXPECT_EQ(cursor_row(grid), "Дизельное топливо|0050");
        EXPECT_EQ(focus(d), "Edit1");
        // "Удалить" right away acts on the last product of the list.
        products_window()->deleteSelected();
        EXPECT_EQ(shown(grid), QStringList{"Бензин АИ-92|0092"});
    });
    // Row 1 is removed from the table, and the hidden row 5 stays as it was.
    EXPECT_EQ(dump(np_table), (QStringList{"-1|||1", "2|Бензин АИ-92|0092|0", "5|Мазут|0100|1"}));
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST(ProductsWindow, FirstProductOfAFreshDatabaseGetsKeyOne)
{
    // No seed: NP holds only the -1 placeholder.
    DbHome home;
    Capture capture;
    run(capture, products_window(), [](QDialog &d) {
        child<QLineEdit>(d, "Edit1")->setText("Бензин АИ-95");
        // Stored padded to four digits, as "0095".
        child<QLineEdit>(d, "Edit2")->setText("95");
        products_window()->addProduct();
    });
    // The hidden placeholder (-1) must not make the first key 0.
    EXPECT_EQ(dump(np_table), (QStringList{"-1|||1", "1|Бензин АИ-95|0095|0"}));
    EXPECT_TRUE(capture.messages.isEmpty());
}

// The seed is not needed: only focus moves, input filtering and closing are checked.
TEST(ProductsWindow, KeysMoveBetweenFieldsCodeTakesFourDigitsEscCloses)
{
    DbHome home;
    Capture capture;
    run(capture, products_window(), [](QDialog &d) {
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        // Names are capped at 50 characters in the list window.
        EXPECT_EQ(e1->maxLength(), 50);
        // Each of Return, Down and Up moves focus from Edit1 to Edit2 and, pressed again, back to
        // Edit1.
        for (int key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
            ui::press_key(e1, key);
            EXPECT_EQ(focus(d), "Edit2");
            ui::press_key(e2, key);
            EXPECT_EQ(focus(d), "Edit1");
        }
        // Only digits get through, up to four: "1a2-3 45" becomes "1234", and the 5 is dropped.
        for (const char *t : {"1", "a", "2", "-", "3", " ", "4", "5"})
            ui::press_key(e2, Qt::Key_A, QString::fromLatin1(t));
        EXPECT_EQ(e2->text(), "1234");
        EXPECT_TRUE(d.isVisible());
        // Escape on the name field closes the list window.
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// One attempt to edit product 2, "Бензин АИ-92" with code "0092".
struct EditCase {
    const char *name;
    const char *code;
    const char *message; // empty: saved and closed
    const char *focus;
    // The existing comment refers to the row with key 2, read as the third line of np_table after
    // -1 and 1.
    const char *row_after; // NP row 2 afterwards
};

void PrintTo(const EditCase &c, std::ostream *os) { *os << "name '" << c.name << "' code '" << c.code << "'"; }

// Holds no state; the case comes from GetParam().
class ProductEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ProductEdit, ChecksChangedValuesAgainstEveryRow)
{
    const EditCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_products();
    bool edit_open_after_save = false;
    QString edit_focus;
    // The script runs when the dialog named TF_editNP opens, inside editProduct below, so the save
    // happens before editProduct returns.
    capture.script("TF_editNP", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Редактирование НП");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        EXPECT_EQ(e1->text(), "Бензин АИ-92");
        EXPECT_EQ(e2->text(), "0092");
        // productKey holds the key of the row being edited, taken from the list cursor.
        EXPECT_EQ(product_edit_window()->productKey, 2);
        e1->setText(QString::fromUtf8(c.name));
        e2->setText(QString::fromUtf8(c.code));
        product_edit_window()->saveProduct();
        // The edit window stays open after a refusal and closes after a save.
        edit_open_after_save = d.isVisible();
        edit_focus = focus(d);
    });
    run(capture, products_window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        // locate moves the cursor to product 2, the row editProduct opens.
        ASSERT_TRUE(grid->locate("KODNP", 2));
        products_window()->editProduct();
        // Back in the list, the cursor stands on the edited product.
        EXPECT_EQ(ui::int_of(*grid->current(), "KODNP"), 2);
    });
    if (*c.message) {
        EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(edit_open_after_save);
        EXPECT_EQ(edit_focus, c.focus);
    } else {
        EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("; ").toStdString();
        EXPECT_FALSE(edit_open_after_save);
    }
    // value(2) is the third line of np_table, which is key 2 after the -1 placeholder and key 1.
    EXPECT_EQ(dump(np_table).value(2), QString::fromUtf8(c.row_after));
    // capture.shown lists opened windows in order: the list, then the edit window, and no other.
    EXPECT_EQ(capture.shown, (QStringList{"TF_ustNP", "TF_editNP"}));
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// "92" pads to "0092", equal to the stored code, so it counts as unchanged. "Бензин Аи-92" differs
// only in case but counts as changed and passes. "100" pads to "0100", the hidden "Мазут"'s code,
// so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductEdit,
    ::testing::Values(
        // Unchanged values run no duplicate test (which would find the row itself).
        EditCase{"Бензин АИ-92", "0092", "", "", "2|Бензин АИ-92|0092|0"},
        EditCase{"Бензин АИ-92", "92", "", "", "2|Бензин АИ-92|0092|0"},
        EditCase{"Бензин Аи-92", "93", "", "", "2|Бензин Аи-92|0093|0"},
        EditCase{"", "0092", "Введите наименование НП", "Edit1", "2|Бензин АИ-92|0092|0"},
        EditCase{"Бензин", "", "Введите код НП", "Edit2", "2|Бензин АИ-92|0092|0"},
        EditCase{"Дизельное топливо", "0092", "НП с таким наименованием уже есть в базе данных", "Edit1",
                 "2|Бензин АИ-92|0092|0"},
        // Hidden rows count when editing.
        EditCase{"Мазут", "0092", "НП с таким наименованием уже есть в базе данных", "Edit1",
                 "2|Бензин АИ-92|0092|0"},
        EditCase{"Бензин АИ-92", "100", "НП с таким кодом уже есть в базе данных", "Edit2",
                 "2|Бензин АИ-92|0092|0"},
        EditCase{"Д'Арк", "7", "", "", "2|Д'Арк|0007|0"}));

// With no live product, edit opens no edit window and delete leaves the placeholder alone.
TEST(ProductsWindow, EditAndDeleteDoNothingOnAnEmptyList)
{
    DbHome home;
    Capture capture;
    run(capture, products_window(), [](QDialog &) {
        products_window()->editProduct();
        products_window()->deleteSelected();
    });
    EXPECT_EQ(capture.shown, QStringList{"TF_ustNP"});
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_EQ(dump(np_table), QStringList{"-1|||1"});
}

// Only the -1 placeholder would make the list empty; seed_products gives the edit window a row to
// open.
TEST(ProductEditWindow, ClosesAfterShowingADatabaseFailure)
{
    DbHome home;
    Capture capture;
    seed_products();
    bool open_after = true;
    capture.script("TF_editNP", [&](QDialog &d) {
        // The table is dropped before the save, so the save's statement fails against the
        // database.
        sql("drop table NP");
        child<QLineEdit>(d, "Edit1")->setText("Керосин");
        product_edit_window()->saveProduct();
        // The window is expected to close after the failure message rather than stay open.
        open_after = d.isVisible();
    });
    run(capture, products_window(), [](QDialog &d) {
        ASSERT_TRUE(child<ui::RowList>(d, "DBGrid1")->locate("KODNP", 2));
        products_window()->editProduct();
    });
    EXPECT_FALSE(open_after);
    // One from the save, one from reopening the list afterwards.
    ASSERT_EQ(capture.messages.size(), 2);
    for (const QString &m : capture.messages)
        EXPECT_TRUE(m.startsWith("Проблемы обращения к БД Zire.gdb! \n")) << m.toStdString();
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// Runs without a DbHome: the edit window is shown on its own and nothing touches a database.
TEST(ProductEditWindow, KeysMoveBetweenFieldsAndEscCloses)
{
    Capture capture;
    run(capture, product_edit_window(), [](QDialog &d) {
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        EXPECT_EQ(e1->maxLength(), 50);
        // The code field is capped at four characters, matching the padded width.
        EXPECT_EQ(e2->maxLength(), 4);
        EXPECT_EQ(focus(d), "Edit1");
        for (int key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
            ui::press_key(e1, key);
            EXPECT_EQ(focus(d), "Edit2");
            ui::press_key(e2, key);
            EXPECT_EQ(focus(d), "Edit1");
        }
        // Cleared first so that the typed keys start from an empty field.
        e2->clear();
        // The letter is dropped: "9x8" becomes "98".
        for (const char *t : {"9", "x", "8"})
            ui::press_key(e2, Qt::Key_A, QString::fromLatin1(t));
        EXPECT_EQ(e2->text(), "98");
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// Operators --------------------------------------------------------------------

TEST(OperatorsWindow, ListsLiveOperatorsByNameDeletesAndMovesFocusByKeys)
{
    // seed_operators gives two live operators; the deleted operator 7 must not be listed.
    DbHome home;
    Capture capture;
    seed_operators();
    run(capture, operators_window(), [](QDialog &d) {
        // The title is checked exactly as the window sets it.
        EXPECT_EQ(d.windowTitle(), "Установка ФИО операторв");
        EXPECT_EQ(child<QLabel>(d, "Label5")->text(), "(необязательно)");
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "ФИО");
        // Sorted by name, so Иванов comes before Петров. The empty code shows as an empty column.
        EXPECT_EQ(shown(grid), (QStringList{"Иванов И.И.|", "Петров П.П.|12"}));
        EXPECT_EQ(focus(d), "Edit1");
        // Operator names are capped at 49 characters.
        EXPECT_EQ(e1->maxLength(), 49);
        for (int key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
            ui::press_key(e1, key);
            EXPECT_EQ(focus(d), "Edit2");
            ui::press_key(e2, key);
            EXPECT_EQ(focus(d), "Edit1");
        }
        // Only digits get through, up to six: "1x234567" becomes "123456".
        for (const char *t : {"1", "x", "2", "3", "4", "5", "6", "7"})
            ui::press_key(e2, Qt::Key_A, QString::fromLatin1(t));
        EXPECT_EQ(e2->text(), "123456");
        // Moves the cursor to Петров, key 3, before the delete.
        ASSERT_TRUE(grid->locate("KODOP", 3));
        operators_window()->deleteSelected();
        EXPECT_EQ(shown(grid), QStringList{"Иванов И.И.|"});
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    // Row 3 is removed from the table, and the deleted row 7 stays.
    EXPECT_EQ(dump(op_table), (QStringList{"4|Иванов И.И.||0", "7|Сидоров С.С.|5|1"}));
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// OPERATOR is empty after the set-up, so the first key is 1 and the delete before it has nothing
// to act on.
TEST(OperatorsWindow, FirstOperatorGetsKeyOneAndDeleteOnEmptyListDoesNothing)
{
    DbHome home;
    Capture capture;
    run(capture, operators_window(), [](QDialog &d) {
        operators_window()->deleteSelected();
        // The code field is left empty: it is optional, so the add goes through with an empty
        // code.
        child<QLineEdit>(d, "Edit1")->setText("Орлов О.О.");
        operators_window()->addOperator();
    });
    EXPECT_EQ(dump(op_table), QStringList{"1|Орлов О.О.||0"});
    EXPECT_TRUE(capture.messages.isEmpty());
}

// Suppliers --------------------------------------------------------------------

TEST(SuppliersWindow, EnterAddsOnlyWithTextAndEscDoesNotClose)
{
    // The suppliers window handles Enter and Escape differently from the other two list windows.
    DbHome home;
    Capture capture;
    seed_suppliers();
    run(capture, suppliers_window(), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Поставщики");
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        // Supplier names are capped at 30 characters.
        EXPECT_EQ(e1->maxLength(), 30);
        EXPECT_EQ(shown(grid), (QStringList{"АО Заря", "ООО Нефтьтранс"}));
        // The cursor starts on "АО Заря", the first row by name.
        EXPECT_EQ(cursor_row(grid), "АО Заря");
        // Return with an empty field adds nothing and shows no message.
        ui::press_key(e1, Qt::Key_Return);
        e1->setText("ИП Смирнов");
        // Return with text adds the supplier as key 7, one above the hidden 6, and moves the
        // cursor to it.
        ui::press_key(e1, Qt::Key_Return);
        EXPECT_EQ(cursor_row(grid), "ИП Смирнов");
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()); // the suppliers window has no key for closing
        // closeWindow is the way to close this window; Escape does not.
        suppliers_window()->closeWindow();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(dump(post_table), seeded_suppliers + QStringList{"7|ИП Смирнов|0"});
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// One attempt to edit supplier 4, "АО Заря".
struct PostEditCase {
    const char *name;
    bool by_enter;
    const char *message;  // empty: saved and closed
    const char *row_after; // POSTAV row 4 afterwards
};

void PrintTo(const PostEditCase &c, std::ostream *os)
{
    *os << "name '" << c.name << "'" << (c.by_enter ? " by Enter" : "");
}

// Holds no state; the case comes from GetParam().
class SupplierEdit : public ::testing::TestWithParam<PostEditCase> {};

TEST_P(SupplierEdit, ChecksAChangedNameAgainstEveryRow)
{
    const PostEditCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_suppliers();
    bool open_after = false;
    // The script runs when TF_editpost opens, inside editSupplier below.
    capture.script("TF_editpost", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Редактирование поставщика");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        EXPECT_EQ(e1->maxLength(), 30);
        EXPECT_EQ(e1->text(), "АО Заря");
        // supplierKey holds the key of the row being edited, taken from the list cursor.
        EXPECT_EQ(supplier_edit_window()->supplierKey, 4);
        e1->setText(QString::fromUtf8(c.name));
        // Return on the field saves, like the save slot, except that Return on an empty field does
        // nothing.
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
        // Back in the list, the cursor stands on supplier 4 again.
        EXPECT_EQ(ui::int_of(*grid->current(), "KODSEND"), 4);
    });
    if (*c.message)
        EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
    else
        EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("; ").toStdString();
    // The window stays open after a refusal, and also after Return on an empty field, which
    // neither saves nor shows a message.
    EXPECT_EQ(open_after, *c.message || (c.by_enter && !*c.name));
    // value(2) is the third line of post_table, key 4 after -1 and 2.
    EXPECT_EQ(dump(post_table).value(2), QString::fromUtf8(c.row_after));
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// "Старый поставщик" is hidden but still counts as taken. A name with quotes and an apostrophe is
// stored as typed.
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

// The edit window takes the whole name the list holds (30 characters, trailing
// blanks included): saving it unchanged rewrites the row with the same values.
TEST(SupplierEditWindow, UnchangedEditKeepsTheNameAsStored)
{
    // One name fills all 30 characters, and the other ends in blanks: both must come back
    // unchanged.
    for (const QString &name : {QString(30, QChar(0x0416)), QStringLiteral("АО Заря  ")}) {
        // Labels any failure with the name being tried.
        SCOPED_TRACE(name.toStdString());
        // Built inside the loop, so each name gets its own DbHome and Capture.
        DbHome home;
        Capture capture;
        // The name is bound as a parameter, so its trailing blanks reach the table as given.
        Database::current().exec("insert into POSTAV(KODSEND,NAMESEND,DEL) values(4,:Name,0)", {{"Name", name}});
        capture.script("TF_editpost", [&](QDialog &d) {
            // The edit field gets the full stored name, trailing blanks included.
            EXPECT_EQ(child<QLineEdit>(d, "Edit1")->text(), name);
            supplier_edit_window()->saveSupplier();
            EXPECT_FALSE(d.isVisible());
        });
        run(capture, suppliers_window(), [&](QDialog &d) {
            auto *grid = child<ui::RowList>(d, "DBGrid1");
            // The list shows the name as stored, blanks and all.
            EXPECT_EQ(cursor_row(grid), name);
            suppliers_window()->editSupplier();
        });
        // After an unchanged save the stored name equals the inserted one exactly.
        EXPECT_EQ(Database::current().select("select NAMESEND from POSTAV where KODSEND=4").value(0).value(0).toString(),
                  name);
        EXPECT_TRUE(capture.messages.isEmpty());
        EXPECT_TRUE(capture.unexpected.isEmpty());
    }
}
