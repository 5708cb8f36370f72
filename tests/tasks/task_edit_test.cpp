// Editing window of formed tasks, with the entry window in its editing mode.
#include "state.h"
#include "task_edit_window.h"
#include "task_entry_window.h"
#include "tasks_fixture.h"
#include "tasks_store.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::tasks;
using namespace zire::test;
using zire::ui::Capture;

namespace {

const QString edited_cars = "select NUMTTN,NUMZ,NUM_TC,TIP_TC,NUMTIP_TC,KODNP,KODSEND,N_NAKLAD,PRIZN_TC,DATE1,DATEZ "
                     "from TTN_TC order by NUMTTN,NUMZ";

class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seed_reference_data();
        const QDateTime now = QDateTime::currentDateTime();
        // Task 1: standard, two tank cars; 2: operator; 3: simplified of two; 4: already written.
        insert_working_record(1, car("00000011", 1), now);
        insert_working_record(2, car("00000012", 2), now);
        save_new_standard_task("Иванов И.И.", now);
        clear_working_table();
        save_operator_task("Петров П.П.", now);
        save_simplified_task(2, now);
        save_simplified_task(1, now);
        sql("update TTN set PRIZN=1 where NUMTTN=4");
        settings.next_task_number = 5;
    }
    static TankCarRecord car(const QString &number, int product)
    {
        TankCarRecord r;
        r.task_number = 1;
        r.product_key = product;
        r.tank_car = number;
        r.type_name = "9049";
        r.type_number = 1;
        r.supplier_key = 2;
        r.waybill = "Н-5";
        return r;
    }
    DbHome home;
    Capture capture;
};

} // namespace

TEST_F(EditTest, ListsFormedTasksAndRefusesOperatorTasks)
{
    TaskEditWindow *w = task_edit_window();
    run(capture, w, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Редактирование заданий");
        auto *list = child<ui::RowList>(d, "DBGrid1");
        EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "№ задания");
        EXPECT_EQ(shown(list), (QStringList{"1|С.", "2|О.", "3|С."}));
        list->setCurrentRow(1);
        w->continueTask();
        EXPECT_EQ(capture.messages, QStringList{"Редактирование только для стандартных заданий"});
        EXPECT_TRUE(capture.shown == QStringList{"TF_ttnedit"});
        // "Удалить" acts at once, without a question.
        w->deleteTask();
        EXPECT_EQ(shown(list), (QStringList{"1|С.", "3|С."}));
    });
    EXPECT_TRUE(capture.questions.isEmpty());
    EXPECT_EQ(dump("select NUMTTN,PRIZN from TTN order by NUMTTN"), (QStringList{"1|0", "2|4", "3|0", "4|1"}));
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST_F(EditTest, DeleteMarksTheTaskAndItsTankCars)
{
    run(capture, task_edit_window(), [&](QDialog &d) {
        auto *list = child<ui::RowList>(d, "DBGrid1");
        list->setCurrentRow(2);
        task_edit_window()->deleteTask();
        EXPECT_EQ(shown(list), (QStringList{"1|С.", "2|О."}));
    });
    EXPECT_EQ(dump("select NUMTTN,NUMZ,PRIZN_TC from TTN_TC where NUMTTN=3 order by NUMZ"),
              (QStringList{"3|1|4", "3|2|4"}));
}

// Another PC wrote the task into its console while this one had it open.
TEST_F(EditTest, ATaskAnotherPcGotToFirstIsNeitherDeletedNorOverwritten)
{
    const QString taken = "Задание № 1 уже записывается в пульт, записано или удалено на другом компьютере.\n"
                          "Изменения не внесены.";
    run(capture, task_edit_window(), [&](QDialog &d) {
        auto *list = child<ui::RowList>(d, "DBGrid1");
        list->setCurrentRow(0);
        sql("update TTN set PRIZN=-1 where NUMTTN=1");
        sql("update TTN_TC set PRIZN_TC=-1 where NUMTTN=1 and NUMZ=1");
        task_edit_window()->deleteTask();
        EXPECT_EQ(shown(list), (QStringList{"2|О.", "3|С."}));
    });
    EXPECT_EQ(capture.messages, QStringList{taken});
    EXPECT_EQ(dump("select NUMTTN,PRIZN from TTN where NUMTTN=1"), QStringList{"1|-1"});
    EXPECT_EQ(dump("select NUMZ,PRIZN_TC from TTN_TC where NUMTTN=1 order by NUMZ"), (QStringList{"1|-1", "2|0"}));

    // The editing began while the task was 0; the save finds it written.
    sql("update TTN set PRIZN=0 where NUMTTN=1");
    capture.messages.clear();
    TaskEntryWindow *entry = task_entry_window();
    capture.script("TF_ttn", [&](QDialog &) {
        sql("update TTN set PRIZN=1 where NUMTTN=1");
        entry->tankCarEdit->setText("21");
        entry->nextRecord();
        capture.answer(true); // "Сохранять текущую запись?" of the last record
        entry->saveTask();
    });
    run(capture, task_edit_window(), [&](QDialog &) { task_edit_window()->continueTask(); });
    EXPECT_EQ(capture.questions, QStringList{"Сохранять текущую запись?"});
    EXPECT_EQ(capture.messages, QStringList{taken});
    EXPECT_EQ(dump("select NUMTTN,PRIZN,KOL_TC from TTN where NUMTTN=1"), QStringList{"1|1|2"});
    EXPECT_EQ(dump("select NUMZ,NUM_TC,PRIZN_TC from TTN_TC where NUMTTN=1 order by NUMZ"),
              (QStringList{"1|00000011|-1", "2|00000012|0"}));
    EXPECT_EQ(working_record_count(), 0);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST_F(EditTest, ContinueEditsTheTaskAndSavesItUnderItsNumber)
{
    TaskEntryWindow *entry = task_entry_window();
    capture.script("TF_ttn", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Редактирование заданий");
        EXPECT_EQ(entry->mode, TaskEntryWindow::Mode::EditTask);
        EXPECT_EQ(entry->operatorName, "Иванов И.И.");
        EXPECT_EQ(child<QLabel>(d, "Label2")->text(), "1");
        EXPECT_EQ(child<QLabel>(d, "Label13")->text(), "2");
        EXPECT_EQ(entry->tankCarEdit->text(), "00000011");
        EXPECT_EQ(entry->typeNameLabel->text(), "9049");
        EXPECT_EQ(entry->productNameLabel->text(), "Бензин АИ-92");
        EXPECT_EQ(entry->supplierCombo->currentText(), "Роснефть");
        EXPECT_EQ(focus(d), "ComboBox2");
        entry->tankCarEdit->setText("21");
        entry->nextRecord();
        entry->nextRecord();
        // A tank car added while editing.
        entry->tankCarEdit->setText("23");
        entry->typeList->setCurrentRow(0);
        entry->pickType();
        entry->pickProduct();
        entry->nextRecord();
        entry->saveTask();
    });
    run(capture, task_edit_window(), [&](QDialog &) { task_edit_window()->continueTask(); });
    EXPECT_EQ(capture.messages, QStringList{"Задание сохранено"});
    EXPECT_EQ(dump("select NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN from TTN where NUMTTN=1"),
              QStringList{"1|3|1|Иванов И.И.|0"});
    // The copied tank cars carry no DATEZ; the added one has the moment it was added.
    EXPECT_EQ(dump(edited_cars).mid(0, 3), (QStringList{"1|1|00000021|9049|1|1|2|Н-5|0|today|<null>",
                                                 "1|2|00000012|9049|1|2|2|Н-5|0|today|<null>",
                                                 "1|3|00000023|1500|3|1|2|Н-5|0|today|today"}));
    EXPECT_EQ(counter(), 5); // editing does not advance the counter
    EXPECT_EQ(settings.next_task_number, 5);
    EXPECT_EQ(working_record_count(), 0);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

// Every car or none: a reading of the task's cars that fails half-way shows
// the database message and opens nothing, so no save can drop the cars left
// unread.
TEST_F(EditTest, ACarReadingThatFailsHalfWayLoadsNoCar)
{
    sql("alter table TTN_TC add BROKEN computed by (1 / (NUMZ - 2))"); // the second car cannot be read
    run(capture, task_edit_window(), [&](QDialog &) { task_edit_window()->continueTask(); });
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n")) << capture.messages[0].toStdString();
    EXPECT_EQ(capture.shown, QStringList{"TF_ttnedit"});
    EXPECT_EQ(working_record_count(), 0);
    EXPECT_EQ(dump("select NUMZ,NUM_TC from TTN_TC where NUMTTN=1 order by NUMZ"),
              (QStringList{"1|00000011", "2|00000012"}));
}

TEST_F(EditTest, ASimplifiedTaskOpensWithItsPlaceholdersAndLeavingKeepsIt)
{
    TaskEntryWindow *entry = task_entry_window();
    capture.script("TF_ttn", [&](QDialog &d) {
        EXPECT_EQ(child<QLabel>(d, "Label13")->text(), "2");
        EXPECT_EQ(entry->tankCarEdit->text(), "00000001");
        // The placeholder matches no listed type or product: the lists stay on their first rows.
        EXPECT_EQ(entry->typeNameLabel->text(), "1500");
        EXPECT_EQ(entry->productNameLabel->text(), "Бензин АИ-92");
        EXPECT_EQ(entry->supplierCombo->currentIndex(), -1);
        entry->nextRecord();
        EXPECT_EQ(capture.messages, QStringList{"Выберите поставщика"});
        entry->exitButton->click();
    });
    run(capture, task_edit_window(), [&](QDialog &d) {
        child<ui::RowList>(d, "DBGrid1")->setCurrentRow(2);
        task_edit_window()->continueTask();
    });
    EXPECT_EQ(dump("select NUMTTN,NUMZ,NUM_TC,KODNP,PRIZN_TC from TTN_TC where NUMTTN=3 order by NUMZ"),
              (QStringList{"3|1|00000001|-1|0", "3|2|00000002|-1|0"}));
    EXPECT_EQ(working_record_count(), 0);
    EXPECT_TRUE(capture.unexpected.isEmpty());
}
