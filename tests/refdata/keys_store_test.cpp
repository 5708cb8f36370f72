// Keys allocated as max + 1 by every store that adds reference rows: alone
// they follow the maximum; two PCs adding at once (two connections, through
// the local server or both embedded) never share one.
#include "database.h"
#include "dbtestsupport.h"
#include "consoles_store.h"
#include "dipsticks_store.h"
#include "refdata_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace zire;
using namespace zire::refdata;
using namespace zire::test;

namespace {

struct Allocator {
    const char *table;
    const char *key;
    std::function<int(int i, QSqlDatabase c)> add;
};

const Allocator allocators[] = {
    {"NP", "KODNP", [](int i, QSqlDatabase c) { return add_product(QString("Нефть %1").arg(i), "0001", c); }},
    {"OPERATOR", "KODOP", [](int i, QSqlDatabase c) { return add_operator(QString("Иванов %1").arg(i), "12", c); }},
    {"POSTAV", "KODSEND", [](int i, QSqlDatabase c) { return add_supplier(QString("НПЗ %1").arg(i), c); }},
    // Every other one current: that clears the other rows' mark in the same transaction.
    {"ADDRPULT", "KODP", [](int i, QSqlDatabase c) { return add_console("COM1", i, 0, i % 2 == 0, c); }},
    {"MSHTOK", "KODMS",
     [](int i, QSqlDatabase c) { return add_dipstick({1, 100 + i, 1, 0, 0, i % 2 == 0}, c); }},
};

std::set<int> keys_of(const Allocator &a)
{
    std::set<int> keys;
    for (const QString &k : dump(QString("select %1 from %2").arg(a.key, a.table)))
        keys.insert(k.toInt());
    return keys;
}

int max_key(const Allocator &a)
{
    return Database::current().scalar(QString("select max(%1) from %2").arg(a.key, a.table)).toInt();
}

// Two PCs, each on its own connection to `name`, each adding `per_pc` rows
// to every table at once.
void add_from_two_pcs(const QString &name, int per_pc)
{
    auto pc = [&](const QString &connection, int first) {
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QIBASE", connection);
            c.setDatabaseName(name);
            c.setUserName(DbCredentials{}.user);
            c.setPassword(qEnvironmentVariable("ZIRE_DB_PASSWORD", DbCredentials{}.password));
            ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
            for (int i = first; i < first + per_pc; ++i)
                for (const Allocator &a : allocators) {
                    try {
                        a.add(i, c);
                    } catch (const DbError &e) {
                        ADD_FAILURE() << a.table << ": " << e.text().toStdString();
                    }
                }
            c.close();
        }
        QSqlDatabase::removeDatabase(connection);
    };
    std::thread a(pc, QStringLiteral("pc-a"), 0);
    std::thread b(pc, QStringLiteral("pc-b"), per_pc);
    a.join();
    b.join();
}

void expect_consecutive_keys_after(const std::map<std::string, int> &max_before, int added)
{
    for (const Allocator &a : allocators) {
        // Above the hidden rows (-1, 0) the first key is 1.
        const int first = std::max(max_before.at(a.table), 0) + 1;
        std::set<int> expected;
        for (int k = first; k < first + added; ++k)
            expected.insert(k);
        std::set<int> got;
        for (int k : keys_of(a))
            if (k > max_before.at(a.table))
                got.insert(k);
        EXPECT_EQ(got, expected) << a.table;
        EXPECT_EQ(Database::current().scalar(QString("select count(*) from %1 where %2 > %3")
                                                 .arg(a.table, a.key).arg(max_before.at(a.table))).toInt(),
                  added) << a.table << ": a key taken twice";
    }
    // A current console or dipstick stays the only current one.
    EXPECT_EQ(Database::current().scalar("select count(*) from ADDRPULT where TEK_P=1").toInt(), 1);
    EXPECT_EQ(Database::current().scalar("select count(*) from MSHTOK where TEK=1 and KODP=1").toInt(), 1);
}

std::map<std::string, int> max_keys()
{
    std::map<std::string, int> m;
    for (const Allocator &a : allocators)
        m[a.table] = max_key(a);
    return m;
}

} // namespace

TEST(NewKeys, AloneEachTableTakesItsMaxPlusOneAndExistingDuplicatesStayAsTheyAre)
{
    DbHome home;
    // The supplied database holds only the hidden rows (-1 and 0): the first key is 1.
    for (const Allocator &a : allocators)
        EXPECT_EQ(a.add(1, shared_connection()), 1) << a.table;
    // An older release's database with a key taken twice, and gaps.
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(7,'Мазут','0100',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(7,'Мазут М-100','0101',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(40,'Петров П.П.','1',1)");
    EXPECT_EQ(add_product("Бензин", "0092"), 8);
    EXPECT_EQ(add_operator("Сидоров С.С.", "2"), 41);
    EXPECT_EQ(dump("select KODNP, NAMENP, CODENP, DEL from NP where KODNP>=7 order by KODNP, CODENP"),
              (QStringList{"7|Мазут|0100|0", "7|Мазут М-100|0101|0", "8|Бензин|0092|0"}));
    // A deleted top row gives its number back, as max + 1 always did.
    sql("delete from NP where KODNP=8");
    EXPECT_EQ(add_product("Бензин", "0092"), 8);

    // A lock row someone deleted comes back with the next add.
    sql("delete from KEYLOCK where TNAME='POSTAV'");
    EXPECT_EQ(add_supplier("Ярославский НПЗ"), 2);
    EXPECT_EQ(dump("select TNAME, ADDED from KEYLOCK order by TNAME"),
              (QStringList{"ADDRPULT|1", "JOURNAL|0", "MSHTOK|1", "NP|3", "OPERATOR|2", "POSTAV|1"}));

    // A failing insert takes nothing: no row, and the console's mark stays.
    sql("update ADDRPULT set TEK_P=1 where KODP=1");
    EXPECT_THROW(add_console(QString(30, 'X'), 1, 0, true), DbError);
    EXPECT_EQ(dump("select KODP, TEK_P from ADDRPULT where DEL=0"), QStringList{"1|1"});
}

TEST(NewKeys, TwoEmbeddedConnectionsAddingAtOnceNeverShareAKey)
{
    DbHome home;
    sql("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(1,'COM1',1,0,0,0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(30,'Мазут','0100',0)");
    const auto before = max_keys();
    constexpr int per_pc = 12;
    add_from_two_pcs(home.gdb, per_pc);
    expect_consecutive_keys_after(before, 2 * per_pc);
}

TEST(NewKeys, TwoPcsThroughTheServerAddingAtOnceNeverShareAKey)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh starts one)";
    QString served;
    {
        DbHome home;
        sql("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(1,'COM1',1,0,0,0)");
        Database::current().close();
        served = home.gdb;
        // The server runs as its own user: let it through the private folders.
        for (QString dir = QFileInfo(served).absolutePath(); dir.startsWith(home.path());
             dir = QFileInfo(dir).absolutePath())
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                           | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        QFile::setPermissions(served, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);

        const QString remote = "127.0.0.1:" + served;
        DbCredentials credentials;
        credentials.password = qEnvironmentVariable("ZIRE_DB_PASSWORD", credentials.password);
        Database::current().open(remote, credentials);
        ASSERT_TRUE(Database::current().scalar("select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS "
                                               "where MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                        .toString().startsWith("TCP"));
        const auto before = max_keys();
        constexpr int per_pc = 12;
        add_from_two_pcs(remote, per_pc);
        expect_consecutive_keys_after(before, 2 * per_pc);
    }
}
