// The window "Добавление типа топлива": a code the console sent gets its
// product, by Enter or by the button, and the window cannot be skipped.
#include "add_product_window.h"
#include "database.h"
#include "dbtestsupport.h"
#include "keys.h"
#include "messages.h"
#include "row_list.h"
#include "state.h"
#include "store_record.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace zire;
using namespace zire::test;
using namespace zire::transfer;
using zire::ui::Capture;

namespace {

class AddProduct : public ::testing::Test {
protected:
    // Declared before db on purpose: members are initialised in declaration order, so the database
    // home exists before Database::current() is bound to db.
    DbHome home;
    Database &db = Database::current();
    Capture capture;

    // Two live products and one with DEL=1. The DEL=1 row (Керосин) is what separates the Enter
    // check from the button check in the table-driven test below.
    void SetUp() override
    {
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Дизельное топливо','0050',0)");
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Бензин АИ-95','0095',0)");
        db.exec("insert into NP(KODNP,NAMENP,CODENP,DEL) values(3,'Керосин','0030',1)");
    }

    // Shows the window for a code as the reading does, with `body` driving it.
    QString ask(const QString &code, std::function<void(AddProductWindow &)> body)
    {
        // Registers body to run when the dialog named "TF_addNP" is shown. The static_cast relies
        // on that dialog being an AddProductWindow. body is captured by reference, which is fine
        // because it outlives the ask_product_code call below.
        capture.script("TF_addNP", [&](QDialog &d) { body(static_cast<AddProductWindow &>(d)); });
        // A null parent is passed; the returned string is the product key the window ended with,
        // for example "4" after an add or "-1" after a database failure.
        const QString key = ask_product_code(code, nullptr);
        // Exactly one window must have been shown per call. Callers that call ask repeatedly
        // therefore clear capture.shown first.
        EXPECT_EQ(capture.shown, QStringList{"TF_addNP"});
        EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("; ").toStdString();
        return key;
    }
    QStringList products()
    {
        QStringList out;
        // Ordered by KODNP so the list can be compared with seeded plus any appended rows as plain
        // QStringLists.
        for (const QSqlRecord &r : db.select("select KODNP,NAMENP,CODENP,DEL from NP order by KODNP"))
        {
            // CODENP is char(4): the driver pads it; its own blanks are kept.
            QString code = r.value(2).toString();
            // A stored "0050" may come back longer than four characters. Cutting to four keeps the
            // code's own blanks, as in the "    " of row -1, and drops only the driver's padding.
            code.truncate(4);
            out << QStringList{r.value(0).toString(), r.value(1).toString(), code, r.value(3).toString()}.join('|');
        }
        return out;
    }
};

// Every row NP holds before a test adds any. The KODNP -1 row is not inserted by SetUp, so it
// comes with the database home; its blank name and code stay as stored.
const QStringList seeded{"-1|  |    |1", "1|Дизельное топливо|0050|0", "2|Бензин АИ-95|0095|0", "3|Керосин|0030|1"};

} // namespace

TEST_F(AddProduct, ShowsTheCodeAndTheLiveProductsAndRefusesToCloseUntilANameIsAdded)
{
    const QString key = ask("4411", [&](AddProductWindow &w) {
        EXPECT_EQ(w.windowTitle(), "Добавление типа топлива");
        auto label = [&](const char *name) { return w.findChild<QLabel *>(name)->text(); };
        EXPECT_EQ(label("Label1"), "ВНИМАНИЕ ! Обнаружен тип топлива с кодом , которого нет в справочнике! Необходимо "
                                   "ввести наименование  и  добавить этот тип топлива в справочник (кнопка или <ENTER>)!");
        EXPECT_EQ(label("Label2"), "Код НП :");
        EXPECT_EQ(label("Label3"), "Наименование НП :");
        EXPECT_EQ(label("Label4"), "4411");
        EXPECT_EQ(label("Label5"), "Существующие типы топлива :");
        EXPECT_EQ(w.findChild<QPushButton *>("Button2")->text(), "Добавить");
        auto *edit = w.findChild<QLineEdit *>("Edit1");
        // The name field accepts at most 50 characters.
        EXPECT_EQ(edit->maxLength(), 50);
        EXPECT_EQ(focus(w), "Edit1");
        auto *grid = w.findChild<ui::RowList *>("DBGrid1");
        // The DEL=1 Керосин row is left out. Sorting by name puts Бензин before Дизельное, since Б
        // precedes Д.
        ASSERT_EQ(grid->rowCount(), 2) << "live products only, by name";
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Наименование");
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Код");
        EXPECT_EQ(grid->cell(0, 0) + "|" + grid->cell(0, 1), "Бензин АИ-95|0095");
        EXPECT_EQ(grid->cell(1, 0) + "|" + grid->cell(1, 1), "Дизельное топливо|0050");

        // Neither the frame's close nor Esc lets the operator skip the product.
        w.close();
        ui::press_key(&w, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(capture.messages, QStringList({"Введите тип топлива!", "Введите тип топлива!"}));
        EXPECT_EQ(focus(w), "Edit1");

        // The name holds single quotes. The row expected below shows them stored as typed.
        edit->setText("Мазут 'М-100'");
        ui::press_key(edit, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.outcome(), AddProductWindow::Outcome::Added);
    });
    // The new product gets the next key after the seeded maximum of 3.
    EXPECT_EQ(key, "4");
    EXPECT_EQ(products(), seeded + QStringList{"4|Мазут 'М-100'|4411|0"});
    // Adding says nothing: only the two refusals remain in messages.
    EXPECT_EQ(capture.messages.size(), 2);
}

// Enter looks for the name among every product, the button among the live ones only.
TEST_F(AddProduct, EnterAndTheButtonCheckTheNameDifferently)
{
    // One row per way of submitting a name. An empty message means nothing may be reported; added
    // says whether that first submit must close the window.
    struct Case {
        const char *what;
        bool by_enter;
        QString name;
        QString message; // empty: nothing said
        bool added;
    };
    // Only the DEL=1 name separates the two paths: Enter refuses Керосин, the button accepts it as
    // a second Керосин row with code 0077.
    const Case cases[] = {
        {"Enter on an empty name does nothing", true, "", "", false},
        {"the button asks for a name", false, "", "Введите наименование НП", false},
        {"Enter: a live product's name", true, "Бензин АИ-95", "НП с таким наименованием уже есть в базе данных", false},
        {"button: a live product's name", false, "Бензин АИ-95", "НП с таким наименованием уже есть в базе данных", false},
        {"Enter: a hidden product's name", true, "Керосин", "НП с таким наименованием уже есть в базе данных", false},
        {"button: a hidden product's name is free", false, "Керосин", "", true},
        {"Enter: a new name", true, "Мазут", "", true},
    };
    // Every case runs on the same fixture database. The row added at the end of each case is
    // deleted, so each case again expects key 4.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // ask requires capture.shown to be exactly one window, and each case compares its own
        // messages, so both are reset first.
        capture.messages.clear();
        capture.shown.clear();
        bool refused_to_close = false;
        const QString key = ask("0077", [&](AddProductWindow &w) {
            w.nameEdit->setText(c.name);
            if (c.by_enter)
                ui::press_key(w.nameEdit, Qt::Key_Return);
            else
                w.addButton->click();
            EXPECT_EQ(capture.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
            EXPECT_EQ(w.isVisible(), !c.added);
            // A window still open after the first submit must refuse a plain close. It is then
            // finished with a fallback name through the button, so ask returns and a row is always
            // added.
            if (w.isVisible()) {
                EXPECT_EQ(focus(w), "Edit1");
                // Still nothing added: the window stays until a name is given.
                capture.messages.clear();
                w.close();
                // Counts as refused only if the close produced exactly that one message and left
                // the window open.
                refused_to_close = capture.messages == QStringList{"Введите тип топлива!"} && w.isVisible();
                w.nameEdit->setText("Новое топливо");
                w.addButton->click();
            }
        });
        EXPECT_EQ(refused_to_close, !c.added);
        const QStringList rows = products();
        ASSERT_EQ(rows.size(), seeded.size() + 1);
        // The last row holds the case's name if the first submit added it, otherwise the fallback
        // name; in both cases the code is 0077 and DEL is 0.
        EXPECT_EQ(rows.last(), key + "|" + (c.added ? c.name : QString("Новое топливо")) + "|0077|0");
        EXPECT_EQ(key, "4");
        db.exec("delete from NP where KODNP=4");
    }
}

// The database refuses the insert: the operator is told, the product is "-1",
// and only then may the window close.
TEST_F(AddProduct, ADatabaseFailureLeavesMinusOneAndLetsTheWindowClose)
{
    // A database exception and a trigger make every insert into NP fail. The exception's text must
    // then show up in the operator's message.
    db.exec("create exception NP_CLOSED 'Справочник закрыт'");
    db.exec("create trigger NP_NO_INSERT for NP before insert as begin exception NP_CLOSED; end");
    const QString key = ask("4411", [&](AddProductWindow &w) {
        w.nameEdit->setText("Мазут");
        ui::press_key(w.nameEdit, Qt::Key_Return);
        ASSERT_EQ(capture.messages.size(), 1);
        EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n"));
        EXPECT_TRUE(capture.messages[0].contains("Справочник закрыт")) << capture.messages[0].toStdString();
        EXPECT_TRUE(w.isVisible());
        // After the failed insert the window stays open, records Failed and holds "-1" as its key.
        EXPECT_EQ(w.outcome(), AddProductWindow::Outcome::Failed);
        EXPECT_EQ(w.productKey, "-1");
        // Once the insert has failed, a plain close is accepted with no "Введите тип топлива!"
        // message; the single-message check after the window confirms this.
        w.close();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(key, "-1");
    EXPECT_EQ(capture.messages.size(), 1);
    // The trigger blocked the insert, so NP is unchanged.
    EXPECT_EQ(products(), seeded);
}

// The reading's road: an operator task's record with a code NP lacks shows
// the window, and the record carries the product the operator named.
TEST_F(AddProduct, ARecordWithAnUnknownCodeCarriesTheProductTheOperatorNamed)
{
    state.link.dipstick.version = 0;
    // Task 42 must already exist in TTN for store_record to attach the measured car to it.
    db.exec("insert into  TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND) "
            "values(1,1,'2024-03-01','08:00:00',42,0,2,'',1,-1)");
    MeasuredRecord r;
    r.Measured = 1;
    r.DD = 14, r.MM = 3, r.YY = 24, r.HH = 10, r.NN = 25;
    std::memcpy(r.NUM_TC, "50123456", 8);
    std::memcpy(r.TIP_TC, "869 ", 4);
    // The record carries " 44 ", yet the window's code label reads "0044": the code reaches the
    // window trimmed and zero-filled on the left.
    std::memcpy(r.CODENP, " 44 ", 4);
    r.HF = 23456, r.T = 125, r.P = 8355;
    capture.script("TF_addNP", [&](QDialog &d) {
        auto &w = static_cast<AddProductWindow &>(d);
        EXPECT_EQ(w.codeLabel->text(), "0044");
        w.nameEdit->setText("Бензин АИ-80");
        ui::press_key(w.nameEdit, Qt::Key_Return);
    });
    // store_record reaches the window only through the function passed last. Here that function is
    // ask_product_code, so the scripted dialog answers it.
    const auto outcome = measure::store_record({1, 42, 2, 1, QDate(2024, 3, 14), "10:00"}, r,
                                               [](const QString &code) { return ask_product_code(code, nullptr); });
    EXPECT_EQ(outcome, measure::StoreOutcome::Processed);
    EXPECT_EQ(capture.shown, QStringList{"TF_addNP"});
    EXPECT_EQ(products().last(), "4|Бензин АИ-80|0044|0");
    // The key the operator created, 4, is written both to the working row and to the car of task
    // 42.
    EXPECT_EQ(db.scalar("select KODNP from TTN_TIME_P").toInt(), 4);
    EXPECT_EQ(db.scalar("select KODNP from TTN_TC where NUMTTN=42").toInt(), 4);
}
