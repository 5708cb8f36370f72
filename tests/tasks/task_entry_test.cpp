// Operator window, entry window and view window of a standard task, driven
// headless against a real database.
#include "field_input.h"
#include "keys.h"
#include "operator_choice_window.h"
#include "task_entry_window.h"
#include "task_view_window.h"
#include "tasks_fixture.h"
#include "tasks_store.h"
#include "state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zire;
using namespace zire::tasks;
using namespace zire::test;
using zire::ui::Capture;

namespace {

const QString cars = "select NUMTTN,NUMZ,NUM_TC,TIP_TC,NUMTIP_TC,KODNP,KODSEND,N_NAKLAD,PRIZN_TC from TTN_TC "
                     "order by NUMTTN,NUMZ";
const QString working = "select NUM_Z,NUM_TC,TIP_TC,KODNP,KODSEND,N_NAKLAD from TTN_TIME order by NUM_Z";

TaskEntryWindow *entry() { return task_entry_window(); }

// Types by name: 0 "1500" (3), 1 "869" (2), 2 "9049" (1). Products by name:
// 0 "Бензин АИ-92", 1 "Дизельное топливо", 2 "Керосин" (12A4), 3 "Мазут" ("7").
// Suppliers: 0 "Лукойл" (1), 1 "Роснефть" (2).
void fill(const QString &number, int type_row = 1, int product_row = 0)
{
    TaskEntryWindow *w = entry();
    if (w->supplierCombo->currentIndex() < 0)
        w->supplierCombo->setCurrentIndex(0);
    if (w->waybillEdit->text().isEmpty())
        w->waybillEdit->setText("Н-1");
    w->tankCarEdit->setText(number);
    w->typeList->setCurrentRow(type_row);
    w->pickType();
    w->productList->setCurrentRow(product_row);
    w->pickProduct();
}

// Records with tank cars "first".."last" stored, a blank record after them on screen.
void enter_records(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        fill(QString::number(i));
        entry()->nextRecord();
    }
}

QString counters() { return entry()->recordNumberLabel->text() + "/" + entry()->recordCountLabel->text(); }

// Runs the entry window of a new task by the operator "Иванов И.И.".
void run_entry(Capture &capture, std::function<void(QDialog &)> body)
{
    entry()->prepareNewTask("Иванов И.И.");
    run(capture, entry(), std::move(body));
}

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seed_reference_data();
        set_counter(41);
        settings.next_task_number = 41;
    }
    DbHome home;
    Capture capture;
};

} // namespace

TEST_F(EntryTest, OperatorWindowCopiesTheListIntoTheNameAndOpensTheEntryWindow)
{
    OperatorChoiceWindow *w = operator_choice_window();
    capture.script("TF_ttn", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Формирование стандартного задания");
        EXPECT_EQ(entry()->operatorName, "Сидоров С.С.");
        EXPECT_EQ(entry()->mode, TaskEntryWindow::Mode::NewTask);
        EXPECT_EQ(child<QLabel>(d, "Label2")->text(), "41");
        EXPECT_EQ(focus(d), "ComboBox2");
    });
    run(capture, w, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Формирование  стандартного задания");
        auto *name = child<QLineEdit>(d, "Edit2");
        auto *list = child<ui::RowList>(d, "DBGrid2");
        EXPECT_EQ(shown(list), (QStringList{"Иванов И.И.", "Петров П.П."}));
        EXPECT_EQ(name->text(), "Иванов И.И.");
        EXPECT_EQ(focus(d), "DBGrid2");
        EXPECT_EQ(name->maxLength(), 49);
        list->setCurrentIndex(list->model()->index(1, 0)); // as the user moves
        EXPECT_EQ(name->text(), "Петров П.П.");
        name->clear();
        w->continueToEntry();
        EXPECT_EQ(capture.messages, QStringList{"Выберите или введите ФИО оператора"});
        EXPECT_EQ(focus(d), "Edit2");
        // A name that is not in the list is taken as typed.
        name->setText("Сидоров С.С.");
        w->continueToEntry();
        EXPECT_FALSE(d.isVisible()); // closes once the entry window has closed
    });
    EXPECT_EQ(capture.shown, (QStringList{"TF_koltc", "TF_ttn"}));
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST_F(EntryTest, ATaskOfSeveralTankCarsIsSavedUnderTheCounterNumber)
{
    run_entry(capture, [&](QDialog &d) {
        EXPECT_FALSE(entry()->previousButton->isEnabled());
        fill("123", 1, 0);
        entry()->nextRecord();
        EXPECT_EQ(counters(), "2/2");
        EXPECT_TRUE(entry()->previousButton->isEnabled());
        // The supplier and waybill stay for the next tank car; the rest is blank.
        EXPECT_EQ(entry()->supplierCombo->currentText(), "Лукойл");
        EXPECT_EQ(entry()->waybillEdit->text(), "Н-1");
        EXPECT_EQ(entry()->tankCarEdit->text(), "");
        EXPECT_EQ(entry()->typeNameLabel->text(), "");
        EXPECT_EQ(focus(d), "Edit1");
        // The duplicate check compares padded numbers.
        fill("00000123", 2, 1);
        entry()->nextRecord();
        EXPECT_EQ(capture.messages, QStringList{"В данном задании уже есть цистерна с таким номером"});
        EXPECT_EQ(counters(), "2/2");
        capture.messages.clear();
        fill("50123454", 2, 1);
        entry()->supplierCombo->setCurrentIndex(1);
        entry()->waybillEdit->setText("Н-2");
        entry()->nextRecord();
        fill("7", 0, 3); // "Мазут" has the short code "7": it is usable
        // Back to record 1: it is shown padded, and storing it unchanged passes.
        entry()->previousRecord();
        entry()->previousRecord();
        EXPECT_EQ(counters(), "1/3");
        EXPECT_EQ(entry()->tankCarEdit->text(), "00000123");
        EXPECT_EQ(entry()->typeNameLabel->text(), "869");
        EXPECT_EQ(entry()->typeNumberLabel->text(), "2");
        EXPECT_EQ(entry()->productNameLabel->text(), "Бензин АИ-92");
        EXPECT_EQ(entry()->supplierCombo->currentText(), "Лукойл");
        entry()->nextRecord();
        EXPECT_EQ(counters(), "2/3");
        EXPECT_EQ(entry()->supplierCombo->currentText(), "Роснефть");
        EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join(";").toStdString();
        entry()->saveTask(); // not at the last record: record 2 is stored, then the task
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(capture.messages, QStringList{"Задание сохранено"});
    EXPECT_TRUE(capture.questions.isEmpty());
    EXPECT_EQ(dump(ttn), QStringList{"41|3|1|Иванов И.И.|0|-1|0|0|today"});
    EXPECT_EQ(dump(cars), (QStringList{"41|1|00000123|869|2|1|1|Н-1|0", "41|2|50123454|9049|1|2|2|Н-2|0",
                                       "41|3|00000007|1500|3|4|2|Н-2|0"}));
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(settings.next_task_number, 42);
    EXPECT_EQ(working_record_count(), 0);
}

struct FieldCheck {
    const char *what;
    std::function<void()> spoil;
    const char *message;
    const char *focus;
};

void PrintTo(const FieldCheck &c, std::ostream *os) { *os << c.what; }

class EntryFieldChecks : public EntryTest, public ::testing::WithParamInterface<FieldCheck> {};

TEST_P(EntryFieldChecks, RefuseInOrderAndStoreNothing)
{
    run_entry(capture, [&](QDialog &d) {
        fill("5");
        GetParam().spoil();
        entry()->nextRecord();
        EXPECT_EQ(capture.messages, QStringList{GetParam().message});
        EXPECT_EQ(focus(d), GetParam().focus);
        EXPECT_EQ(counters(), "1/1");
        EXPECT_EQ(working_record_count(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryFieldChecks,
    ::testing::Values(
        FieldCheck{"supplier", [] { entry()->supplierCombo->setCurrentIndex(-1); entry()->waybillEdit->clear(); },
                   "Выберите поставщика", "ComboBox2"},
        FieldCheck{"waybill", [] { entry()->waybillEdit->clear(); entry()->tankCarEdit->clear(); },
                   "Введите № накладной", "Edit2"},
        FieldCheck{"tank car", [] { entry()->tankCarEdit->clear(); entry()->typeNameLabel->clear(); },
                   "Введите № цистерны", "Edit1"},
        FieldCheck{"type", [] { entry()->typeNameLabel->clear(); entry()->productNameLabel->clear(); },
                   "Выберите тип цистерны", "DBGrid3"},
        FieldCheck{"product", [] { entry()->productNameLabel->clear(); }, "Выберите тип топлива", "DBGrid1"}));

TEST_F(EntryTest, NinetyNineRecordsAtMost)
{
    run_entry(capture, [&](QDialog &) {
        enter_records(1, 99);
        // "Следущая" on record 99 stored it, gave up the blank record 100 and shows 99 again.
        EXPECT_EQ(counters(), "99/99");
        EXPECT_FALSE(entry()->nextButton->isEnabled());
        EXPECT_EQ(entry()->tankCarEdit->text(), "00000099");
        EXPECT_EQ(working_record_count(), 99);
        capture.answer(true);
        entry()->saveTask();
    });
    EXPECT_EQ(capture.questions, QStringList{"Сохранять текущую запись?"});
    EXPECT_EQ(dump(ttn), QStringList{"41|99|1|Иванов И.И.|0|-1|0|0|today"});
    EXPECT_EQ(dump("select count(*), min(NUMZ), max(NUMZ), max(NUM_TC) from TTN_TC"),
              QStringList{"99|1|99|00000099"});
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST_F(EntryTest, BlankLastRecordIsGivenUpAndLeftOutOfTheSavedTask)
{
    run_entry(capture, [&](QDialog &) {
        enter_records(1, 3);
        EXPECT_EQ(counters(), "4/4");
        entry()->previousRecord();
        EXPECT_EQ(counters(), "3/3");
        EXPECT_EQ(entry()->tankCarEdit->text(), "00000003");
        entry()->nextRecord();
        // Record 4 with only a supplier and a waybill number.
        entry()->supplierCombo->setCurrentIndex(1);
        entry()->waybillEdit->setText("Н-9");
        entry()->saveTask();
    });
    EXPECT_TRUE(capture.questions.isEmpty());
    EXPECT_EQ(capture.messages, QStringList{"Задание сохранено"});
    EXPECT_EQ(dump(ttn), QStringList{"41|3|1|Иванов И.И.|0|-1|0|0|today"});
    EXPECT_EQ(dump(cars).size(), 3);
}

// "Предыдущая" gives up a new blank record only: an emptied record that
// TTN_TIME holds goes through the checks, so the counters, the working rows
// and the saved task keep agreeing.
TEST_F(EntryTest, AStoredLastRecordIsNeverDroppedByPrevious)
{
    run_entry(capture, [&](QDialog &d) {
        enter_records(1, 3);
        entry()->previousRecord(); // blank 4 given up: record 3 on screen, stored
        EXPECT_EQ(counters(), "3/3");
        entry()->tankCarEdit->clear();
        entry()->previousRecord();
        EXPECT_EQ(capture.messages, QStringList{"Введите № цистерны"});
        EXPECT_EQ(focus(d), "Edit1");
        EXPECT_EQ(counters(), "3/3");
        EXPECT_EQ(working_record_count(), 3);
        entry()->deleteRecord(); // the way to drop it
        EXPECT_EQ(counters(), "2/2");
        capture.answer(true);
        entry()->saveTask();
    });
    EXPECT_EQ(dump(ttn), QStringList{"41|2|1|Иванов И.И.|0|-1|0|0|today"});
    EXPECT_EQ(dump("select NUMZ,NUM_TC from TTN_TC order by NUMZ"), (QStringList{"1|00000001", "2|00000002"}));
}

TEST_F(EntryTest, DeleteRenumbersTheRecordsAfterIt)
{
    run_entry(capture, [&](QDialog &d) {
        enter_records(1, 4);
        entry()->previousRecord(); // blank record 5 given up
        entry()->previousRecord();
        entry()->previousRecord();
        EXPECT_EQ(counters(), "2/4");
        entry()->deleteRecord();
        EXPECT_EQ(counters(), "2/3");
        EXPECT_EQ(entry()->tankCarEdit->text(), "00000003");
        EXPECT_EQ(focus(d), "Edit1");
        EXPECT_EQ(dump("select NUM_Z,NUM_TC from TTN_TIME order by NUM_Z"),
                  (QStringList{"1|00000001", "2|00000003", "3|00000004"}));
        entry()->nextRecord();
        EXPECT_EQ(counters(), "3/3");
        entry()->deleteRecord(); // the last one: the one before it is shown
        EXPECT_EQ(counters(), "2/2");
        EXPECT_EQ(entry()->tankCarEdit->text(), "00000003");
        EXPECT_EQ(dump("select NUM_Z,NUM_TC from TTN_TIME order by NUM_Z"), (QStringList{"1|00000001", "2|00000003"}));
    });
    EXPECT_TRUE(capture.unexpected.isEmpty());
    EXPECT_EQ(working_record_count(), 0); // emptied on closing
    EXPECT_TRUE(dump("select * from TTN").isEmpty());
}

TEST_F(EntryTest, DeletingTheOnlyRecordAsksAndClosesOnYes)
{
    run_entry(capture, [&](QDialog &d) {
        fill("1");
        capture.answer(false);
        entry()->deleteRecord();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(focus(d), "Edit1");
        capture.answer(true);
        entry()->deleteRecord();
        EXPECT_FALSE(d.isVisible());
    });
    const QString q = "В данном задании всего одна цистерна!При ее удалении задание будет закрыто!Удалять?";
    EXPECT_EQ(capture.questions, (QStringList{q, q}));
    EXPECT_TRUE(dump("select * from TTN").isEmpty());
    EXPECT_EQ(counter(), 41);
}

TEST_F(EntryTest, SaveBranchesAtTheLastRecord)
{
    // An untouched window saves nothing and closes.
    run_entry(capture, [&](QDialog &d) {
        entry()->saveTask();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(dump("select * from TTN").isEmpty());
    EXPECT_EQ(counter(), 41);

    // No to "Сохранять текущую запись?" for the only record: a task without tank cars.
    run_entry(capture, [&](QDialog &d) {
        fill("1");
        capture.answer(false);
        entry()->saveTask();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(capture.questions, QStringList{"Сохранять текущую запись?"});
    EXPECT_EQ(dump(ttn), QStringList{"41|0|1|Иванов И.И.|0|-1|0|0|today"});
    EXPECT_TRUE(dump(cars).isEmpty());
    EXPECT_EQ(counter(), 42);

    // Yes, but the record is refused: the window stays open and nothing is saved.
    run_entry(capture, [&](QDialog &d) {
        EXPECT_EQ(child<QLabel>(d, "Label2")->text(), "42");
        fill("1");
        entry()->waybillEdit->clear();
        capture.answer(true);
        entry()->saveTask();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(capture.messages.last(), "Введите № накладной");
    });
    EXPECT_EQ(dump(ttn).size(), 1);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// The number shown on opening is only the counter's at that moment: another
// PC saving first takes it, and this task gets, and shows, the next.
TEST_F(EntryTest, TheWindowShowsTheNumberTheTaskWasSavedUnderWhenAnotherPcTookTheOneShown)
{
    run_entry(capture, [&](QDialog &d) {
        EXPECT_EQ(child<QLabel>(d, "Label2")->text(), "41");
        save_operator_task("Петров П.П.", QDateTime::currentDateTime()); // the other PC's task takes 41
        fill("1");
        capture.answer(true);
        entry()->saveTask();
        EXPECT_EQ(child<QLabel>(d, "Label2")->text(), "42");
    });
    EXPECT_EQ(capture.messages, QStringList{"Задание сохранено"});
    EXPECT_EQ(dump("select NUMTTN,TIP_BD,KOL_TC from TTN order by NUMTTN"), (QStringList{"41|2|0", "42|1|1"}));
    EXPECT_EQ(settings.next_task_number, 43);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

struct NumberCase {
    const char *field;
    const char *typed;   // set as text, then the field is left
    const char *result;  // the text after leaving, or the message
    bool refused;
};

void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.field << " '" << c.typed << "'"; }

class EntryNumberFields : public EntryTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(EntryNumberFields, LeavingAFieldNormalisesToOneDecimalOrRefuses)
{
    const NumberCase c = GetParam();
    run_entry(capture, [&](QDialog &d) {
        auto *field = child<QLineEdit>(d, c.field);
        field->setText(c.typed);
        EXPECT_EQ(entry()->leaveNumberField(field), !c.refused);
        if (c.refused) {
            EXPECT_EQ(capture.messages, QStringList{c.result});
            EXPECT_EQ(field->text(), c.typed);
            EXPECT_EQ(focus(d), c.field);
        } else {
            EXPECT_TRUE(capture.messages.isEmpty());
            EXPECT_EQ(field->text(), c.result);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryNumberFields,
    ::testing::Values(NumberCase{"Edit4", "1250", "1250.0", false}, NumberCase{"Edit4", "1250.", "1250.0", false},
                      NumberCase{"Edit4", ".5", "0.5", false}, NumberCase{"Edit4", "", "", false},
                      NumberCase{"Edit5", "-5", "-5.0", false}, NumberCase{"Edit5", "-.5", "-0.5", false},
                      NumberCase{"Edit4", ".", "Высота взлива введена неверно!", true},
                      NumberCase{"Edit4", "1.25", "Вы ввели неверно высоту взлива!", true},
                      NumberCase{"Edit5", ".", "Температура введена неверно!", true},
                      NumberCase{"Edit5", "-", "Температура введена неверно!", true},
                      NumberCase{"Edit5", "1.05", "Вы ввели неверно температуру!", true},
                      NumberCase{"Edit6", ".", "Плотность взлива введена неверно!", true},
                      NumberCase{"Edit6", "830.25", "Вы ввели неверно плотность!", true},
                      NumberCase{"Edit7", ".", "Масса введена неверно!", true},
                      NumberCase{"Edit7", "6.001", "Вы ввели неверно масса!", true}));

TEST_F(EntryTest, TypingFiltersAndTheFocusChain)
{
    run_entry(capture, [&](QDialog &d) {
        auto type = [](QLineEdit *e, const char *keys) {
            for (const char *k = keys; *k; ++k)
                ui::press_key(e, Qt::Key_A, QString(QLatin1Char(*k)));
        };
        type(entry()->temperatureEdit, "-1-2a.5.,");
        EXPECT_EQ(entry()->temperatureEdit->text(), "-12.5");
        type(entry()->heightEdit, "-12.3.4x");
        EXPECT_EQ(entry()->heightEdit->text(), "12.34");
        ui::press_key(entry()->heightEdit, Qt::Key_Backspace);
        EXPECT_EQ(entry()->heightEdit->text(), "12.3");
        type(entry()->passportEdit, "-a.");
        EXPECT_EQ(entry()->passportEdit->text(), "-a."); // no filter on the other fields
        entry()->heightEdit->clear();
        entry()->temperatureEdit->clear();

        const QStringList chain{"ComboBox2", "Edit2", "Edit1", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7",
                                "ComboBox1", "ComboBox2"};
        entry()->supplierCombo->setFocus();
        for (int i = 1; i < chain.size(); ++i) {
            ui::press_key(d.focusWidget(), Qt::Key_Return);
            EXPECT_EQ(focus(d), chain[i]);
        }
        entry()->massEdit->setFocus();
        for (const char *back : {"Edit6", "Edit5", "Edit4", "Edit3", "Edit1", "Edit2", "ComboBox2"}) {
            ui::press_key(d.focusWidget(), Qt::Key_Up);
            EXPECT_EQ(focus(d), back);
        }
        // The lists swallow typing and change their choice with the arrows.
        ui::press_key(entry()->supplierCombo, Qt::Key_R, "Р");
        EXPECT_EQ(entry()->supplierCombo->currentIndex(), -1);
        ui::press_key(entry()->supplierCombo, Qt::Key_Down);
        EXPECT_EQ(entry()->supplierCombo->currentText(), "Лукойл");
        EXPECT_EQ(entry()->supplierKeys->currentText(), "1");
        // Esc does not close the window (closing would empty the working table).
        ui::press_key(entry()->tankCarEdit, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_TRUE(capture.messages.isEmpty());
}

TEST_F(EntryTest, ProductCodeCheckAndEnterOnTheLists)
{
    run_entry(capture, [&](QDialog &) {
        entry()->productList->setCurrentRow(1);
        ui::press_key(entry()->productList, Qt::Key_Return);
        EXPECT_EQ(entry()->productNameLabel->text(), "Дизельное топливо");
        entry()->productList->setCurrentRow(2); // "Керосин", code 12A4
        ui::press_key(entry()->productList, Qt::Key_Return);
        EXPECT_EQ(entry()->productNameLabel->text(), "Дизельное топливо");
        entry()->productList->setCurrentRow(3); // "Мазут", code "7" padded to 0007
        entry()->pickProduct();
        EXPECT_EQ(entry()->productNameLabel->text(), "Мазут");
        entry()->typeList->setCurrentRow(2);
        ui::press_key(entry()->typeList, Qt::Key_Return);
        EXPECT_EQ(entry()->typeNameLabel->text(), "9049");
        EXPECT_EQ(entry()->typeNumberLabel->text(), "1");
    });
    EXPECT_EQ(capture.messages, QStringList{"Данный вид топлива имеет некорректный код! Необходимо скорректировать "
                                            "его в разделе <Установки>-><Нефтепродукты>"});
}

// What is stored is the product Label6 shows: a refused pick keeps the
// earlier one, and the list's cursor moved after the pick (arrows, type-ahead)
// changes nothing. A double-click picks a row as Enter does.
TEST_F(EntryTest, TheProductStoredIsTheOnePicked)
{
    const auto double_click = [](ui::RowList *list, int row) {
        const QModelIndex at = list->model()->index(row, 0);
        // As the system delivers it: a click, then the second press as a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
    };
    run_entry(capture, [&](QDialog &) {
        fill("1", 1, 1); // "Дизельное топливо", KODNP 2
        entry()->productList->setCurrentRow(2); // "Керосин", code 12A4
        ui::press_key(entry()->productList, Qt::Key_Return);
        EXPECT_EQ(entry()->productNameLabel->text(), "Дизельное топливо");
        entry()->nextRecord();
        fill("2", 1, 0); // "Бензин АИ-92", KODNP 1
        ui::press_key(entry()->productList, Qt::Key_Down);
        ui::press_key(entry()->productList, Qt::Key_M, "М"); // type-ahead onto "Мазут"
        EXPECT_EQ(entry()->productList->currentRow(), 3);
        EXPECT_EQ(entry()->productNameLabel->text(), "Бензин АИ-92");
        entry()->nextRecord();
        entry()->tankCarEdit->setText("3");
        double_click(entry()->typeList, 2);    // "9049"
        double_click(entry()->productList, 3); // "Мазут", KODNP 4
        EXPECT_EQ(entry()->typeNameLabel->text(), "9049");
        EXPECT_EQ(entry()->productNameLabel->text(), "Мазут");
        entry()->nextRecord();
        EXPECT_EQ(dump("select NUM_Z,KODNP,TIP_TC from TTN_TIME order by NUM_Z"),
                  (QStringList{"1|2|869", "2|1|869", "3|4|9049"}));
        // A stored record shown again carries its own product as the pick.
        entry()->previousRecord(); // blank 4 given up
        entry()->previousRecord();
        EXPECT_EQ(entry()->pickedProductKey(), 1);
        entry()->productList->setCurrentRow(3);
        entry()->previousRecord();
        EXPECT_EQ(dump("select NUM_Z,KODNP from TTN_TIME order by NUM_Z"), (QStringList{"1|2", "2|1", "3|4"}));
    });
    EXPECT_EQ(capture.messages, QStringList{"Данный вид топлива имеет некорректный код! Необходимо скорректировать "
                                            "его в разделе <Установки>-><Нефтепродукты>"});
}

// Pasted (Ctrl+V, the context menu) and dropped text meets the rules the
// typing filter keeps; a text that breaks them is refused whole.
TEST_F(EntryTest, PastedAndDroppedNumbersMeetTheTypingRules)
{
    struct Case {
        const char *field, *before, *put, *after;
    };
    run_entry(capture, [&](QDialog &d) {
        for (const auto put : {&paste_text, &drop_text}) {
            for (const Case &c : {Case{"Edit4", "", "2500.5", "2500.5"}, Case{"Edit4", "", "abc", ""},
                                  Case{"Edit4", "", "-5", ""}, Case{"Edit5", "", "-5", "-5"},
                                  Case{"Edit5", "", "5-", ""}, Case{"Edit5", "1", "-5", "1"},
                                  Case{"Edit6", "", "830,5", ""}, Case{"Edit6", "830.", "5.", "830."},
                                  Case{"Edit7", "", "100000", "100000"}, Case{"Edit7", "", "1e5", ""}}) {
                SCOPED_TRACE(std::string(c.field) + " '" + c.put + "' into '" + c.before + "'");
                auto *field = child<QLineEdit>(d, c.field);
                field->setText(c.before);
                field->end(false);
                put(field, c.put);
                EXPECT_EQ(field->text(), c.after);
            }
        }
    });
    EXPECT_TRUE(capture.messages.isEmpty());
}

TEST_F(EntryTest, CheckDigitOfAnEightDigitNumberIsAskedOnce)
{
    const QString q = "Контрольная цифра номера цистерны не сходится. Оставить номер?";
    run_entry(capture, [&](QDialog &d) {
        fill("50123456"); // check digit 4 expected
        capture.answer(false);
        entry()->nextRecord();
        EXPECT_EQ(counters(), "1/1");
        EXPECT_EQ(focus(d), "Edit1");
        capture.answer(true);
        entry()->nextRecord();
        EXPECT_EQ(counters(), "2/2");
        fill("50123454"); // right: no question
        entry()->nextRecord();
        fill("123"); // a short number carries no check digit
        entry()->nextRecord();
        entry()->previousRecord(); // blank 4 given up
        entry()->previousRecord();
        entry()->previousRecord();
        EXPECT_EQ(counters(), "1/3");
        entry()->nextRecord(); // stored again unchanged: not asked again
    });
    EXPECT_EQ(capture.questions, (QStringList{q, q}));
    EXPECT_TRUE(capture.unexpected.isEmpty());
    EXPECT_TRUE(dump("select * from TTN").isEmpty());
}

TEST_F(EntryTest, DatabaseFailuresLeaveCountersAndTheWorkingTableAsTheyWere)
{
    sql("alter table TTN_TIME add constraint NO_FAIL check (NUM_PK is distinct from 'FAIL')");
    sql("alter table TTN_TIME add constraint NO_MOVE check (not (NUM_Z = 1 and NUM_TC = '00000002'))");
    sql("alter table TTN_TC add constraint NO_SAVE check (NUM_TC <> '00000009')");
    run_entry(capture, [&](QDialog &d) {
        fill("1");
        entry()->passportEdit->setText("FAIL");
        entry()->nextRecord();
        ASSERT_EQ(capture.messages.size(), 1);
        EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n"));
        EXPECT_TRUE(capture.messages[0].contains("NO_FAIL")) << capture.messages[0].toStdString();
        EXPECT_EQ(counters(), "1/1");
        EXPECT_FALSE(entry()->previousButton->isEnabled());
        entry()->passportEdit->clear();
        entry()->nextRecord();
        EXPECT_EQ(capture.messages.size(), 1) << capture.messages.join("; ").toStdString();
        fill("2");
        entry()->nextRecord();
        EXPECT_EQ(counters(), "3/3");
        entry()->previousRecord(); // blank 3 given up
        entry()->previousRecord();
        EXPECT_EQ(counters(), "1/2");
        // Renumbering record 2 to 1 is refused: the delete is undone too.
        entry()->deleteRecord();
        EXPECT_EQ(capture.messages.size(), 2);
        EXPECT_EQ(counters(), "1/2");
        EXPECT_EQ(dump("select NUM_Z,NUM_TC from TTN_TIME order by NUM_Z"), (QStringList{"1|00000001", "2|00000002"}));
        // The save is refused as a whole: no task, no number used, the window open.
        entry()->nextRecord();
        entry()->nextRecord();
        EXPECT_EQ(counters(), "3/3");
        fill("9");
        entry()->nextRecord();
        entry()->saveTask();
        EXPECT_EQ(capture.messages.size(), 3);
        EXPECT_TRUE(capture.messages[2].contains("NO_SAVE"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(working_record_count(), 3);
    });
    EXPECT_TRUE(dump("select * from TTN").isEmpty());
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(working_record_count(), 0);
}

TEST_F(EntryTest, ViewWindowListsTheStoredRecordsWithSupplierAndProduct)
{
    run_entry(capture, [&](QDialog &) {
        fill("1");
        entry()->heightEdit->setText("2500.5");
        entry()->temperatureEdit->setText("-125.0"); // tenths of a degree, shown in degrees
        entry()->densityEdit->setText("831.0");
        entry()->massEdit->setText("100000.0"); // a round figure in plain decimals, not "1e+05"
        entry()->nextRecord();
        fill("2", 0, 1);
        entry()->nextRecord();
        fill("3"); // on screen, not stored: not listed
        sql("update TTN_TIME set KODSEND=77 where NUM_Z=2"); // a supplier without a row is not listed either
        capture.script("TF_viewt", [&](QDialog &v) {
            EXPECT_EQ(v.windowTitle(), "Просмотр задания");
            EXPECT_EQ(child<QLabel>(v, "Label1")->text(), "Задание № 41");
            auto *list = child<ui::RowList>(v, "DBGrid1");
            EXPECT_EQ(list->model()->headerData(6, Qt::Horizontal).toString(), "Уровеь взлива(по нак.)");
            EXPECT_EQ(shown(list), QStringList{"Лукойл|Н-1|Бензин АИ-92|00000001|869||2500.5|-12.5|831|100000"});
            ui::press_key(list, Qt::Key_Space, " ");
            EXPECT_FALSE(v.isVisible());
        });
        entry()->viewTask();
    });
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// Without a product or a supplier no record can be stored: the operator is
// told where to add them before the entry window opens.
TEST(EntryWithoutReferenceData, SaysWhereToAddProductsAndSuppliersAndOpensNothing)
{
    DbHome home;
    Capture capture;
    const QString no_products =
        "Список нефтепродуктов пуст! Необходимо добавить их в разделе <Установки>-><Нефтепродукты>";
    const QString no_suppliers = "Список поставщиков пуст! Необходимо добавить их в разделе <Установки>-><Поставщики>";
    const auto continue_as = [&](const char *name) {
        run(capture, operator_choice_window(), [&](QDialog &d) {
            child<QLineEdit>(d, "Edit2")->setText(name);
            operator_choice_window()->continueToEntry();
            EXPECT_FALSE(d.isVisible());
        });
    };
    continue_as("Сидоров С.С.");
    EXPECT_EQ(capture.messages, QStringList{no_products + "\n" + no_suppliers});
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0)");
    continue_as("Сидоров С.С.");
    EXPECT_EQ(capture.messages.last(), no_products);
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)");
    sql("delete from POSTAV");
    continue_as("Сидоров С.С.");
    EXPECT_EQ(capture.messages.last(), no_suppliers);
    EXPECT_EQ(capture.shown, (QStringList{"TF_koltc", "TF_koltc", "TF_koltc"}));
    EXPECT_TRUE(dump("select * from TTN").isEmpty());
}
