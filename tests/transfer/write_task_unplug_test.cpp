// A write whose console line is pulled out midway: back within the tries the
// write goes on by itself; back after them "Продолжить загрузку" finishes it,
// and the console holds every record once.
#include "write_task_fixture.h"

#include <QElapsedTimer>

using namespace zire;
using namespace zire::test;

namespace {

const QString lost = "Потеряна связь с портом COM1.";
const QString back = "Связь с портом COM1 восстановлена.";

class WriteTaskUnplugged : public WriteTask {
protected:
    // Pulls the cable once the frame of record 2 is in the console, before
    // its answer is polled: the answer is lost with the line.
    void unplugAtRecord2(double seconds)
    {
        add_task(15, five_cars);
        open(15);
        afterSent(2, [this, seconds] {
            ASSERT_TRUE(sim->waitReceived(4)); // question, attributes, records 1 and 2
            ASSERT_TRUE(sim->unplug(seconds));
            unplugged.start();
        });
        window->loadButton->click();
    }
    QStringList lineLog() const { return log().filter(QStringLiteral("портом")); }
    int failedTries() const { return log().filter(QStringLiteral("Timer1 StatusPO.Err = -1 ")).size(); }

    QElapsedTimer unplugged;
};

} // namespace

TEST_F(WriteTaskUnplugged, BackWithinTheTriesTheWriteGoesOn)
{
    // A long poll delay: the answer to record 2 is still held when the cable goes.
    settings.poll_delay = 400;
    unplugAtRecord2(1);
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    // Tries while the line was gone reached nobody; the one after it did.
    EXPECT_EQ(commands(), (QStringList{"43", "44 1 15 5", "47 1", "47 2", "47 2", "47 3", "47 4", "47 5"}));
    EXPECT_EQ(consoleRecords(), five_records);
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
    EXPECT_EQ(lineLog(), (QStringList{lost, back}));
    EXPECT_GE(failedTries(), 2);
    EXPECT_LE(failedTries(), 4) << "the line was used once it was back";
}

TEST_F(WriteTaskUnplugged, BackAfterTheTriesTheContinuationFinishesTheWrite)
{
    settings.poll_delay = 200;
    unplugAtRecord2(4);
    ASSERT_TRUE(writeEnds());
    const qint64 tries_ms = unplugged.elapsed();
    EXPECT_EQ(capture.messages, QStringList{"При передачи данных произошла ошибка ! Попробуйте повторить!"});
    // Five tries spaced as lost answers are (poll delay and main interval
    // each), not five at once.
    EXPECT_EQ(failedTries(), 5);
    EXPECT_GE(tries_ms, 4 * (200 + 100));
    EXPECT_LT(tries_ms, 4000) << "the tries ended before the line was back";
    EXPECT_EQ(lineLog(), QStringList{lost});
    EXPECT_EQ(resumeFile(), (QVector<qint32>{2, 15}));
    EXPECT_EQ(states(15), QString("-1: -1 0 0 0 0"));
    ASSERT_TRUE(window->continueButton->isEnabled());

    ASSERT_TRUE(wait_until([this] { return sim->plugged(); }, 10000));
    capture.messages.clear();
    commands();
    window->continueButton->click();
    ASSERT_TRUE(writeEnds());
    EXPECT_EQ(capture.messages, QStringList{"Загрузка задания № 15 закончена"});
    EXPECT_EQ(commands(), (QStringList{"43", "47 2", "47 3", "47 4", "47 5"}));
    EXPECT_EQ(consoleTask(), QString("1,15,5"));
    EXPECT_EQ(consoleRecords(), five_records);
    EXPECT_EQ(states(15), QString("1: 1 1 1 1 1"));
    EXPECT_EQ(resumeFile(), (QVector<qint32>{0, 0}));
    EXPECT_EQ(lineLog(), (QStringList{lost, back}));
}
