// What a tank car carries on the wire, and the pace shown under the status line.
#include "exchange_pace.h"
#include "write_task_store.h"

#include <gtest/gtest.h>

using namespace zire::transfer;

TEST(WriteTaskWire, ProductCodesGoOutInFourCharacters)
{
    const struct { const char *stored, *sent; } cases[] = {
        {"0092", "0092"}, {"7   ", "0007"}, {"7", "0007"}, {"092", "0092"}, {"12A4", "12A4"},
        {"A1  ", "A1  "}, {"    ", "    "}, {"", "    "}, {"12345", "1234"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(product_code_on_wire(QString::fromUtf8(c.stored)).toStdString(), c.sent) << '"' << c.stored << '"';
}

TEST(ExchangePace, TimeLeftFollowsThePaceOfThisRun)
{
    ExchangePace pace(QStringLiteral("Записано"));
    pace.start(2, 10, 1000); // a continuation: two records were in the console already
    EXPECT_EQ(pace.text(), QString("Записано 2 из 10"));
    EXPECT_FALSE(pace.msLeft());
    pace.recordDone(2000);
    pace.recordDone(3000);
    EXPECT_EQ(pace.done(), 4);
    EXPECT_EQ(*pace.msLeft(), 6000);
    EXPECT_EQ(pace.text(), QString("Записано 4 из 10, осталось 0:06"));
    for (int i = 0; i < 6; ++i)
        pace.recordDone(4000 + 61000 * i);
    EXPECT_EQ(pace.text(), QString("Записано 10 из 10, осталось 0:00"));

    // The reading reads the same way, counting the records stored of the task.
    ExchangePace reading(QStringLiteral("Прочитано"));
    reading.start(0, 5, 0);
    EXPECT_EQ(reading.text(), QString("Прочитано 0 из 5"));
    reading.advance(2, 61000);
    EXPECT_EQ(reading.text(), QString("Прочитано 2 из 5, осталось 1:32"));
}
