// Products window and product edit window against a real database.
#include "product_edit_window.h"
#include "products_window.h"
#include "keys.h"
#include "refdata_fixture.h"

using namespace zire;
using namespace zire::refdata;
using namespace zire::test;
using zire::ui::Capture;

namespace {

// The dump covers every NP row, hidden ones included, ordered by key.
const QString np_table = QStringLiteral("select KODNP,NAMENP,CODENP,DEL from NP order by KODNP");

// Placeholder (-1) from the set-up, two live products and a hidden one.
void seed_products()
{
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Дизельное топливо','0050',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Бензин АИ-92','0092',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(5,'Мазут','0100',1)");
}

// Row -1 comes from the database DbHome provides, not from seed_products.
const QStringList seeded{"-1|||1", "1|Дизельное топливо|0050|0", "2|Бензин АИ-92|0092|0", "5|Мазут|0100|1"};

} // namespace

TEST(ProductsWindow, OpensWithLiveProductsByNameAndTheCursorOnTheLast)
{
    DbHome home;
    Capture capture;
    seed_products();
    run(capture, products_window(), [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Установки по НП");
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Наименование");
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Код");
        // Only the live products are listed, by name, so Бензин (key 2) comes before Дизельное
        // топливо (key 1).
        EXPECT_EQ(shown(grid), (QStringList{"Бензин АИ-92|0092", "Дизельное топливо|0050"}));
        // On opening, the cursor stands on the last listed row, not on the first.
        EXPECT_EQ(cursor_row(grid), "Дизельное топливо|0050");
        EXPECT_EQ(focus(d), "Edit1");
        // "Удалить" right away acts on the last product of the list.
        products_window()->deleteSelected();
        EXPECT_EQ(shown(grid), QStringList{"Бензин АИ-92|0092"});
    });
    // Deleting removed row 1 outright; the hidden Мазут stays.
    EXPECT_EQ(dump(np_table), (QStringList{"-1|||1", "2|Бензин АИ-92|0092|0", "5|Мазут|0100|1"}));
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

struct AddCase {
    const char *name;
    const char *code;
    const char *message; // empty: added
    // Name of the widget expected to have focus after the click: the field at fault on a refusal,
    // otherwise Edit1.
    const char *focus;
    // A non-empty code is zero-padded on the left to four digits, so "7" becomes "0007".
    const char *code_shown; // code field after the click
    const char *added_row;  // NP row added, as "KODNP|NAMENP|CODENP|DEL"
};

void PrintTo(const AddCase &c, std::ostream *os) { *os << "name '" << c.name << "' code '" << c.code << "'"; }

class ProductAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(ProductAdd, ChecksThenInsertsWithPaddedCode)
{
    const AddCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_products();
    run(capture, products_window(), [&](QDialog &d) {
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        e1->setText(QString::fromUtf8(c.name));
        e2->setText(QString::fromUtf8(c.code));
        // Each case types a name and code, runs addProduct once, then checks the messages, focus,
        // fields, cursor and the NP table.
        products_window()->addProduct();
        EXPECT_EQ(focus(d), c.focus);
        if (*c.message) {
            EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(e1->text(), QString::fromUtf8(c.name));
            // After a refusal the code field shows the code either unchanged or padded, depending
            // on which check failed.
            EXPECT_EQ(e2->text(), QString::fromUtf8(c.code_shown));
        } else {
            EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("; ").toStdString();
            EXPECT_EQ(e1->text(), "");
            EXPECT_EQ(e2->text(), "");
            // The cursor stands on the new product.
            EXPECT_EQ(cursor_row(grid), QString::fromUtf8(c.name) + "|" + QString::fromUtf8(c.code_shown));
        }
    });
    QStringList expected = seeded;
    if (*c.added_row)
        expected << QString::fromUtf8(c.added_row);
    EXPECT_EQ(dump(np_table), expected);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductAdd,
    ::testing::Values(
        AddCase{"", "7", "Введите наименование НП", "Edit1", "7", ""},
        AddCase{"", "", "Введите наименование НП", "Edit1", "", ""},
        AddCase{"Керосин", "", "Введите код НП", "Edit2", "", ""},
        AddCase{"Бензин АИ-92", "7", "НП с таким наименованием уже есть в базе данных", "Edit1", "0007", ""},
        AddCase{"Керосин", "92", "НП с таким кодом уже есть в базе данных", "Edit2", "0092", ""},
        AddCase{"Керосин", "0050", "НП с таким кодом уже есть в базе данных", "Edit2", "0050", ""},
        // Only live rows count: a hidden product's name and code are free again.
        AddCase{"Мазут", "100", "", "Edit1", "0100", "6|Мазут|0100|0"},
        AddCase{"Керосин", "7", "", "Edit1", "0007", "6|Керосин|0007|0"},
        // Typed text is bound, so an apostrophe is stored as typed.
        AddCase{"Масло 'М-8'", "1234", "", "Edit1", "1234", "6|Масло 'М-8'|1234|0"},
        AddCase{"x' or '1'='1", "8", "", "Edit1", "0008", "6|x' or '1'='1|0008|0"}));

TEST(ProductsWindow, FirstProductOfAFreshDatabaseGetsKeyOne)
{
    DbHome home;
    Capture capture;
    run(capture, products_window(), [](QDialog &d) {
        child<QLineEdit>(d, "Edit1")->setText("Бензин АИ-95");
        child<QLineEdit>(d, "Edit2")->setText("95");
        products_window()->addProduct();
    });
    // The hidden placeholder (-1) must not make the first key 0.
    EXPECT_EQ(dump(np_table), (QStringList{"-1|||1", "1|Бензин АИ-95|0095|0"}));
    EXPECT_TRUE(capture.messages.isEmpty());
}

// A fresh database with only the placeholder row; the fields are driven by key presses.
TEST(ProductsWindow, KeysMoveBetweenFieldsCodeTakesFourDigitsEscCloses)
{
    DbHome home;
    Capture capture;
    run(capture, products_window(), [](QDialog &d) {
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        EXPECT_EQ(e1->maxLength(), 50);
        // Return, Down and Up each move focus between the two fields in both directions.
        for (int key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
            ui::press_key(e1, key);
            EXPECT_EQ(focus(d), "Edit2");
            ui::press_key(e2, key);
            EXPECT_EQ(focus(d), "Edit1");
        }
        // Of "1a2-3 45" only "1234" remains: non-digits are not accepted, and after four digits
        // the fifth is not kept.
        for (const char *t : {"1", "a", "2", "-", "3", " ", "4", "5"})
            ui::press_key(e2, Qt::Key_A, QString::fromLatin1(t));
        EXPECT_EQ(e2->text(), "1234");
        EXPECT_TRUE(d.isVisible());
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

struct DeleteCase {
    const char *referring; // statement that makes a tank car refer to product 2, or empty
    bool refused;
};

void PrintTo(const DeleteCase &c, std::ostream *os) { *os << (*c.referring ? c.referring : "unused"); }

class ProductDelete : public ::testing::TestWithParam<DeleteCase> {};

// Product 2 is selected and deleted; the delete must be refused when TTN_TC or TTN_TCY has a row
// with KODNP=2, and allowed otherwise.
TEST_P(ProductDelete, RefusedWhileTankCarsReferToIt)
{
    const DeleteCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_products();
    if (*c.referring)
        sql(QString::fromUtf8(c.referring));
    run(capture, products_window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
        ASSERT_TRUE(grid->locate("KODNP", 2));
        products_window()->deleteSelected();
    });
    if (c.refused) {
        EXPECT_EQ(capture.messages,
                  QStringList{"Нефтепродукт используется в данных по цистернам. Удаление невозможно!"});
        EXPECT_EQ(dump(np_table), seeded);
    } else {
        EXPECT_TRUE(capture.messages.isEmpty());
        // An allowed delete removes row 2 from NP outright.
        EXPECT_EQ(dump(np_table), (QStringList{"-1|||1", "1|Дизельное топливо|0050|0", "5|Мазут|0100|1"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProductDelete,
    ::testing::Values(
        DeleteCase{"", false},
        DeleteCase{"insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,1,'12345678',-1)", false},
        DeleteCase{"insert into TTN_TC(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,2,'12345678',-1)", true},
        DeleteCase{"insert into TTN_TCY(NUMTTN,KODNP,NUM_TC,KODSEND) values(1,2,'12345678',-1)", true}));

struct EditCase {
    const char *name;
    const char *code;
    const char *message; // empty: saved and closed
    const char *focus;
    // Row 2 is the third line of the dump, after -1 and 1, hence value(2) below.
    const char *row_after; // NP row 2 afterwards
};

void PrintTo(const EditCase &c, std::ostream *os) { *os << "name '" << c.name << "' code '" << c.code << "'"; }

class ProductEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ProductEdit, ChecksChangedValuesAgainstEveryRow)
{
    const EditCase c = GetParam();
    DbHome home;
    Capture capture;
    seed_products();
    bool edit_open_after_save = false;
    QString edit_focus;
    // The script runs on the edit dialog that editProduct opens; the dialog must load row 2's
    // stored values and key.
    capture.script("TF_editNP", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Редактирование НП");
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        EXPECT_EQ(e1->text(), "Бензин АИ-92");
        EXPECT_EQ(e2->text(), "0092");
        EXPECT_EQ(product_edit_window()->productKey, 2);
        e1->setText(QString::fromUtf8(c.name));
        e2->setText(QString::fromUtf8(c.code));
        product_edit_window()->saveProduct();
        edit_open_after_save = d.isVisible();
        // Records where focus stands after the save attempt, so a refusal can be checked to point
        // at the field at fault.
        edit_focus = focus(d);
    });
    run(capture, products_window(), [&](QDialog &d) {
        auto *grid = child<ui::RowList>(d, "DBGrid1");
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
    EXPECT_EQ(dump(np_table).value(2), QString::fromUtf8(c.row_after));
    // Exactly two windows are shown: the list, then the edit dialog.
    EXPECT_EQ(capture.shown, (QStringList{"TF_ustNP", "TF_editNP"}));
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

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

// On a list with only the hidden placeholder there is no current row, so edit opens no dialog and
// delete changes nothing.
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

TEST(ProductEditWindow, ClosesAfterShowingADatabaseFailure)
{
    DbHome home;
    Capture capture;
    seed_products();
    bool open_after = true;
    capture.script("TF_editNP", [&](QDialog &d) {
        // Dropping NP while the edit dialog is open makes the save fail.
        sql("drop table NP");
        child<QLineEdit>(d, "Edit1")->setText("Керосин");
        product_edit_window()->saveProduct();
        open_after = d.isVisible();
    });
    run(capture, products_window(), [](QDialog &d) {
        ASSERT_TRUE(child<ui::RowList>(d, "DBGrid1")->locate("KODNP", 2));
        products_window()->editProduct();
    });
    // Unlike the station window, the edit dialog closes after showing the database failure.
    EXPECT_FALSE(open_after);
    // One from the save, one from reopening the list afterwards.
    ASSERT_EQ(capture.messages.size(), 2);
    for (const QString &m : capture.messages)
        EXPECT_TRUE(m.startsWith("Проблемы обращения к БД Zire.gdb! \n")) << m.toStdString();
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// No DbHome: the edit dialog is opened on its own, without a database behind it, to check only its
// keys and input limits.
TEST(ProductEditWindow, KeysMoveBetweenFieldsAndEscCloses)
{
    Capture capture;
    run(capture, product_edit_window(), [](QDialog &d) {
        auto *e1 = child<QLineEdit>(d, "Edit1");
        auto *e2 = child<QLineEdit>(d, "Edit2");
        EXPECT_EQ(e1->maxLength(), 50);
        EXPECT_EQ(e2->maxLength(), 4);
        EXPECT_EQ(focus(d), "Edit1");
        for (int key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Up}) {
            ui::press_key(e1, key);
            EXPECT_EQ(focus(d), "Edit2");
            ui::press_key(e2, key);
            EXPECT_EQ(focus(d), "Edit1");
        }
        // The field is cleared first so the typed characters start from an empty code.
        e2->clear();
        for (const char *t : {"9", "x", "8"})
            ui::press_key(e2, Qt::Key_A, QString::fromLatin1(t));
        // Of "9x8" only the digits are kept, giving "98".
        EXPECT_EQ(e2->text(), "98");
        ui::press_key(e1, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}
