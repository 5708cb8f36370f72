// TTN_TIME_P is shared by every PC and outlives the process: each reading
// clears and shows only its own task's rows.
#include "dbtestsupport.h"
#include "read_task_store.h"

#include <gtest/gtest.h>

using namespace zire;
using namespace zire::test;
using namespace zire::transfer;

namespace {

QStringList tasks_of(const Rows &rows)
{
    QStringList out;
    for (const QSqlRecord &r : rows)
        out << text_of(r, "NUMTTN") + "/" + text_of(r, "NUM_Z");
    return out;
}

QStringList all_rows() { return tasks_of(Database::current().select("select * from TTN_TIME_P order by NUMTTN,NUM_Z")); }

} // namespace

TEST(ReadingRows, AFreshReadingClearsItsOwnTaskAndTasksNoLongerReadButNeverAnotherPcsReading)
{
    DbHome home;
    Database &db = Database::current();
    // 7: this PC reads it again; 8: another PC is reading it; 9: completed; 10: gone.
    for (const auto &[task, state] : {std::pair{7, 1}, {8, 2}, {9, 3}})
        db.exec("insert into TTN(KODP,KODMS,NUMTTN,KOL_TC,TIP_BD,PRIZN,KODSEND) values(1,1,:N,2,1,:S,-1)",
                {{"N", task}, {"S", state}});
    int minute = 0;
    for (int task : {7, 8, 9, 10})
        for (int record : {1, 2})
            db.exec("insert into TTN_TIME_P(NUM_Z,KODNP,NUM_TC,NUMTTN,DATE1,TIME1) values(:Z,-1,'00000001',:N,"
                    "'2026-12-01',:T)",
                    {{"Z", record}, {"N", task}, {"T", QString("10:%1:00").arg(++minute, 2, 10, QChar('0'))}});
    EXPECT_EQ(tasks_of(read_results(8)), (QStringList{"8/1", "8/2"}));
    EXPECT_EQ(latest_read_task(), 10);

    clear_read_results(7);
    EXPECT_EQ(all_rows(), (QStringList{"8/1", "8/2"}));
    EXPECT_TRUE(record_stored(8, 2));
    EXPECT_TRUE(read_results(7).isEmpty());
    EXPECT_EQ(latest_read_task(), 8);
}
