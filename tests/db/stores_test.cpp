// The statements of the current console and dipstick and of the task counter.
#include "consoles_store.h"
#include "database.h"
#include "dipsticks_store.h"
#include "task_counter.h"
#include "dbtestsupport.h"

using namespace zire;
using namespace zire::test;

namespace {

// Console 1 current with its current dipstick 11; console 2 deleted with
// its dipstick 21, itself deleted.
void seed(Database &db)
{
    db.exec("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(1,'COM3',7,2,1,0)");
    db.exec("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(2,'COM4',8,1,1,1)");
    db.exec("insert into MSHTOK(KODMS,KODP,N_MS,N_KANAL,POWER,VERSPO,TEK,DEL) values(11,1,345,4,3,2,1,0)");
    db.exec("insert into MSHTOK(KODMS,KODP,N_MS,N_KANAL,POWER,VERSPO,TEK,DEL) values(21,2,678,1,0,0,1,1)");
}

} // namespace

TEST(Stores, TheCurrentConsoleAndDipstickAndADipstickByKey)
{
    DbHome home;
    Database &db = Database::current();
    EXPECT_FALSE(current_console());
    EXPECT_FALSE(current_console_power());
    seed(db);

    // Each caller runs its own statement; all of them read the same rows.
    for (const auto &console : {current_console(), current_console_at_close()})
        EXPECT_EQ(console, (Console{1, 7, 2, "COM3"}));
    EXPECT_EQ(current_console_power(), 2);
    EXPECT_EQ(live_consoles_after_marking().size(), 1);
    for (const auto find : {current_dipstick, current_dipstick_at_consoles_close, current_dipstick_at_dipsticks_close}) {
        EXPECT_EQ(find(1), (Dipstick{11, 345, 4, 3, 2}));
        EXPECT_FALSE(find(2)) << "a deleted dipstick is nobody's current one";
    }
    EXPECT_EQ(dipstick_by_key(21), (Dipstick{21, 678, 1, 0, 0})) << "by key, deleted or not";
    EXPECT_FALSE(dipstick_by_key(99));
}

TEST(Stores, AnEmptyTaskCounterGetsItsFirstRow)
{
    DbHome home;
    Database &db = Database::current();
    db.exec("delete from NUMTTN");
    EXPECT_EQ(load_task_counter(), 1);
    EXPECT_EQ(db.scalar("select count(*) from NUMTTN").toInt(), 1);
    db.exec("update NUMTTN set NUMTTN=41");
    EXPECT_EQ(load_task_counter(), 41);
    EXPECT_EQ(db.scalar("select count(*) from NUMTTN").toInt(), 1);
}
