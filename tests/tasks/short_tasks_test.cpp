// Operator task window and simplified task window against a real database.
#include "field_input.h"
#include "keys.h"
#include "short_task_windows.h"
#include "state.h"
#include "tasks_fixture.h"
#include "tasks_store.h"

#include <QLabel>
#include <QLineEdit>

using namespace zire;
using namespace zire::tasks;
using namespace zire::test;
using zire::ui::Capture;

namespace {

class ShortTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seed_reference_data();
        set_counter(99999999);
    }
    DbHome home;
    Capture capture;
};

} // namespace

TEST_F(ShortTaskTest, OperatorTaskKeepsATypedNameAndTakesTheNextNumber)
{
    OperatorTaskWindow *w = operator_task_window();
    run(capture, w, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Формирование операторского задания");
        EXPECT_EQ(child<QLabel>(d, "Label2")->text(), "99999999");
        EXPECT_TRUE(child<QLabel>(d, "Label3")->text().startsWith("ВНИМАНИЕ ! Для операторского  задания   поставщика"));
        auto *name = child<QLineEdit>(d, "Edit2");
        auto *list = child<ui::RowList>(d, "DBGrid2");
        EXPECT_EQ(name->text(), "Иванов И.И.");
        EXPECT_EQ(focus(d), "DBGrid2");
        list->setCurrentIndex(list->model()->index(1, 0));
        EXPECT_EQ(name->text(), "Петров П.П.");
        name->clear();
        w->saveTask();
        EXPECT_EQ(capture.messages, QStringList{"Введите ФИО оператора"});
        EXPECT_EQ(focus(d), "Edit2");
        name->setText("Сидоров С.С.");
        w->saveTask();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(capture.messages.size(), 1); // no confirmation
    EXPECT_EQ(dump(ttn), QStringList{"99999999|0|2|Сидоров С.С.|0|-1|0|0|today"});
    EXPECT_TRUE(dump("select * from TTN_TC").isEmpty());
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(settings.next_task_number, 1);
}

struct CountCase {
    const char *typed;
    const char *message; // empty: saved
    int tank_cars;
    bool pasted = false; // put in with Ctrl+V rather than typed
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << "count '" << c.typed << "'" << (c.pasted ? " pasted" : "");
}

class SimplifiedCounts : public ShortTaskTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SimplifiedCounts, SavedWithPlaceholderTankCarsOrRefused)
{
    const CountCase c = GetParam();
    SimplifiedTaskWindow *w = simplified_task_window();
    run(capture, w, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Упрощенная форма ТТН");
        EXPECT_EQ(focus(d), "Edit1");
        EXPECT_EQ(child<QLabel>(d, "Label2")->text(), "99999999");
        auto *count = child<QLineEdit>(d, "Edit1");
        if (c.pasted)
            paste_text(count, c.typed);
        for (const char *k = c.typed; *k && !c.pasted; ++k)
            ui::press_key(count, Qt::Key_A, QString(QLatin1Char(*k)));
        w->saveTask();
        EXPECT_EQ(d.isVisible(), *c.message != 0);
        if (*c.message) {
            EXPECT_EQ(focus(d), "Edit1");
        }
    });
    if (*c.message) {
        EXPECT_EQ(capture.messages, QStringList{c.message});
        EXPECT_TRUE(dump("select * from TTN").isEmpty());
        EXPECT_EQ(counter(), 99999999);
        return;
    }
    EXPECT_EQ(capture.messages, QStringList{"Задание сохранено"});
    EXPECT_EQ(dump(ttn), QStringList{QString("99999999|%1|1||0|-1|0|0|today").arg(c.tank_cars)});
    const QStringList cars = dump("select NUMZ,NUM_TC,KODNP,KODSEND,TIP_TC,PRIZN_TC from TTN_TC order by NUMZ");
    ASSERT_EQ(cars.size(), c.tank_cars);
    if (c.tank_cars) {
        EXPECT_EQ(cars.first(), "1|00000001|-1|-1||0");
        EXPECT_EQ(cars.last(), QString("%1|%2|-1|-1||0").arg(c.tank_cars).arg(c.tank_cars, 8, 10, QChar('0')));
    }
    EXPECT_EQ(counter(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimplifiedCounts,
                         ::testing::Values(CountCase{"0", "", 0}, CountCase{"1a2", "", 12}, CountCase{"99", "", 99},
                                           CountCase{"100", "Количество цистерн не может быть больше 99!", 0},
                                           CountCase{"999", "Количество цистерн не может быть больше 99!", 0},
                                           CountCase{"x", "Введите количество цистерн", 0},
                                           CountCase{"12", "", 12, true},
                                           CountCase{"abc", "Введите количество цистерн", 0, true},
                                           CountCase{"-5", "Введите количество цистерн", 0, true}));

TEST_F(ShortTaskTest, ADatabaseFailureIsShownAndTheWindowStaysOpen)
{
    sql("alter table TTN add constraint NO_TASK check (KOL_TC <> 7)");
    SimplifiedTaskWindow *w = simplified_task_window();
    run(capture, w, [&](QDialog &d) {
        child<QLineEdit>(d, "Edit1")->setText("7");
        w->saveTask();
        EXPECT_TRUE(d.isVisible());
    });
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].startsWith("Проблемы обращения к БД Zire.gdb! \n"));
    EXPECT_EQ(counter(), 99999999);
    EXPECT_TRUE(dump("select * from TTN_TC").isEmpty());
}
