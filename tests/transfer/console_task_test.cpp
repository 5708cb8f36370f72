// The console's 16-bit task number matched against the database's tasks.
#include "console_task.h"
#include "database.h"
#include "dbtestsupport.h"

#include <gtest/gtest.h>

using namespace zire;
using namespace zire::transfer;

TEST(ConsoleTask, MatchedByTheLowSixteenBitsAmongTheStatesAsked)
{
    test::DbHome home;
    auto &db = Database::current();
    // 12 and 65536 + 12 share their low 16 bits (12), and so do 70000 and 4464 (70000 − 65536).
    // Their PRIZN values decide which of them each filter sees.
    for (auto [n, prizn] : {std::pair{12, 0}, std::pair{65536 + 12, 3}, std::pair{70000, 1},
                            std::pair{70000 - 65536, 0}, std::pair{7, 3}})
        db.exec(QStringLiteral("insert into TTN(NUMTTN,KOL_TC,TIP_BD,PRIZN) values(%1,1,1,%2)").arg(n).arg(prizn));

    // With PRIZN<3 only task 12 qualifies, since 65548 has PRIZN 3.
    const auto one = match_console_task(12, QStringLiteral("PRIZN<3"));
    EXPECT_TRUE(one.found());
    EXPECT_EQ(one.number, 12);
    EXPECT_EQ(match_console_task(12, QStringLiteral("PRIZN=3")).number, 65536 + 12);
    // Task 7 exists but has PRIZN 3, so a PRIZN<3 filter finds nothing.
    EXPECT_EQ(match_console_task(7, QStringLiteral("PRIZN<3")).kind, ConsoleTaskMatch::None);
    // Both 70000 (PRIZN 1) and 4464 (PRIZN 0) pass PRIZN<3 and share the console number 4464, so
    // the match is ambiguous.
    EXPECT_TRUE(match_console_task(70000 - 65536, QStringLiteral("PRIZN<3")).ambiguous());
    EXPECT_EQ(console_task_number(70000), 70000 - 65536);
}
