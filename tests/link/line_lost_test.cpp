// A console line that goes away and comes back: the driver ends the
// exchanges of a gone line as lost answers, opens the port again by its name
// before each exchange, and says so once each way in the operation log.
#include "link_fixture.h"

#include <QThread>

using namespace zire;
using namespace zire::test;

namespace {

const QString lost = "Потеряна связь с портом COM5.";
const QString back = "Связь с портом COM5 восстановлена.";

class LineLost : public LinkSimulator {
protected:
    // Operation log entries without their date and time.
    QStringList log() const
    {
        QStringList out;
        for (const QString &l : from_cp1251(read_file(home.data("Prot.txt"))).split('\n', Qt::SkipEmptyParts))
            out << l.mid(20);
        return out;
    }
    // One step after `ms`, as a timer tick would come.
    static int step_after(int ms)
    {
        QThread::msleep(ulong(ms));
        return exchange_step();
    }
    bool waitPlugged() const
    {
        for (int i = 0; i < 200 && !sim_->plugged(); ++i)
            QThread::msleep(50);
        return sim_->plugged();
    }
};

} // namespace

TEST_F(LineLost, ExchangesOfAGoneLineRunTheStepsOfALostAnswerUntilItIsBack)
{
    settings.trace_flag = 1;
    ASSERT_TRUE(start());
    ASSERT_EQ(run(request_link_check), 0);
    ASSERT_TRUE(sim_->unplug(1.5));

    // A data exchange: the poll delay after the frame that went nowhere,
    // then the poll, then no answer.
    request_task_attributes();
    EXPECT_EQ(exchange_step(), 1);
    EXPECT_EQ(exchange_status().State, 2);
    EXPECT_FALSE(exchange_driver().port_is_open()) << "the dead descriptor is closed";
    EXPECT_TRUE(exchange_driver().holds_port());
    EXPECT_TRUE(exchange_driver().line_lost());
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_step(), -1);
    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, -1);
    // The link check: the main interval, then no answer.
    request_link_check();
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_step(), -1);
    EXPECT_EQ(exchange_status().Err, -1);
    EXPECT_EQ(log(), QStringList{lost}) << "said once";
    const QString trace = QString::fromLatin1(read_file(home.data("protPO.txt")));
    EXPECT_EQ(trace.count("OUT: "), 1) << "the first link check only:\n" << trace.toStdString();
    EXPECT_EQ(trace.count("TIMEOUT\n"), 2);

    ASSERT_TRUE(waitPlugged());
    EXPECT_EQ(run(request_task_attributes), 0);
    EXPECT_TRUE(exchange_driver().port_is_open());
    EXPECT_FALSE(exchange_driver().line_lost());
    EXPECT_EQ(run(request_link_check), 0);
    EXPECT_EQ(log(), (QStringList{lost, back}));
}

struct Midway {
    const char *what;
    const char *fault; // simulator command before the exchange, or nothing
    int steps;         // steps done before the cable goes
};

TEST_F(LineLost, UnpluggedMidwayTheExchangeEndsWithoutAnswerAndTheNextOneIsAnswered)
{
    const Midway cases[] = {
        {"before the poll", nullptr, 1},
        {"before the read", nullptr, 2},
        {"between two pieces of the answer", "fault split 1000", 3},
    };
    for (const Midway &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start());
        QFile::remove(home.data("Prot.txt"));
        if (c.fault) {
            ASSERT_TRUE(command(c.fault).startsWith("ok"));
        }
        request_task_attributes();
        EXPECT_EQ(exchange_step(), 1);
        if (c.steps >= 2) {
            EXPECT_EQ(step_after(settings.poll_delay), 0);
        }
        if (c.steps >= 3) {
            EXPECT_EQ(step_after(settings.main_interval), 0);
            EXPECT_EQ(exchange_driver().current_step(), 4) << "the first piece came";
        }
        ASSERT_TRUE(sim_->unplug(0.5));
        int r = 0;
        for (int tick = 0; tick < 4 && exchange_status().State != 3; ++tick)
            r = step_after(settings.main_interval);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(exchange_status().State, 3);
        EXPECT_EQ(exchange_status().Err, -1);
        EXPECT_EQ(log(), QStringList{lost});
        ASSERT_TRUE(waitPlugged());
        EXPECT_EQ(run(request_task_attributes), 0);
        EXPECT_EQ(log(), (QStringList{lost, back}));
        sim_.reset();
        close_port();
    }
}

TEST_F(LineLost, APortThatWouldNotOpenIsTriedAgainAtEachExchange)
{
    settings.main_interval = 100;
    settings.poll_delay = 200;
    EXPECT_FALSE(open_port(QStringLiteral("COM5")));
    EXPECT_FALSE(exchange_driver().port_is_open());
    EXPECT_TRUE(exchange_driver().holds_port());
    request_link_check();
    EXPECT_EQ(exchange_step(), 0);
    EXPECT_EQ(exchange_step(), -1);
    EXPECT_EQ(exchange_status().Err, -1);
    EXPECT_TRUE(log().isEmpty()) << "whoever opened the port reports its failure";

    sim_ = std::make_unique<ConsoleSim>(QStringList{}, QStringLiteral("COM5"));
    ASSERT_TRUE(sim_->ready()) << sim_->error();
    EXPECT_EQ(run(request_link_check), 0);
    EXPECT_EQ(log(), QStringList{back});

    // A port closed on purpose is not opened again: the exchange fails at once.
    close_port();
    EXPECT_FALSE(exchange_driver().holds_port());
    request_link_check();
    EXPECT_EQ(exchange_step(), -1);
    EXPECT_EQ(exchange_status().State, 3);
}
