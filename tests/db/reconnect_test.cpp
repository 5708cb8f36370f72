// A connection to the database server that goes away (the server restarted,
// the network dropped, the attachment shut down) is opened again by the unit
// of work that finds it gone, and the unit runs once more from its start.
#include "conflict_retry.h"
#include "database.h"
#include "dbtestsupport.h"
#include "server_relay.h"
#include "text1251.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace zire;
using namespace zire::test;

namespace {

// The operation log's messages without their time stamps.
QStringList log_messages(const TempHome &home)
{
    QStringList out;
    for (const QString &line : from_cp1251(read_file(home.data("Prot.txt"))).split('\n', Qt::SkipEmptyParts))
        out << line.mid(20);
    return out;
}

int stations(Database &db) { return db.scalar("select count(*) from STN").toInt(); }

void add_station(Database &db, const QString &name) { db.exec("insert into STN values(:N)", {{"N", name}}); }

// The supplied database on the shared server, reached through a relay the test owns.
class Served : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server_listening())
            GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh starts one)";
        path = serve_database(home);
        name = relay.connection_string(path);
        Database::current().open(name, server_credentials());
        db().exec("delete from STN");
    }
    void TearDown() override { Database::current().close(); }
    Database &db() { return Database::current(); }
    QString lost() const { return "Потеряно соединение с БД " + name + "."; }
    QString back() const { return "Соединение с БД " + name + " восстановлено."; }

    TempHome home;
    ServerRelay relay;
    QString path, name;
};

} // namespace

TEST(ConnectionLost, OnlyTheEnginesNetworkAndShutdownErrorsCount)
{
    const struct {
        const char *text;
        bool lost;
    } cases[] = {
        {"Не удалось начать транзакцию Error reading data from the connection.", true},
        {"Unable to complete network request to host \"127.0.0.1\". - Error writing data to the connection.", true},
        {"Unable to complete network request to host \"depot-server\". - Failed to establish a connection.", true},
        {"connection shutdown", true},
        {"connection lost to database", true},
        {"Killed by database administrator.", true},
        {"database /srv/zire/Zire.gdb shutdown", true},
        {"Database is shutdown.", true},
        {"deadlock - update conflicts with concurrent update - concurrent transaction number is 57", false},
        {"lock conflict on no wait transaction", false},
        {"Dynamic SQL Error - SQL error code = -204 - Table unknown - TTNX", false},
        {"violation of PRIMARY or UNIQUE KEY constraint \"PK_STN\" on table \"STN\"", false},
        {"Нет соединения с базой данных", false},
        {"Error opening database - Your user name and password are not defined.", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_connection_lost(DbError(c.text)), c.lost) << c.text;
}

TEST_F(Served, AServerThatRestartedBetweenTwoSavesTakesTheSecond)
{
    add_station(db(), "Узловая");
    relay.cut();
    add_station(db(), "Разъезд 12");
    EXPECT_EQ(stations(db()), 2);
    EXPECT_EQ(relay.accepted(), 2) << "one reconnect";
    EXPECT_EQ(db().databaseName(), name);
    // A read after a second restart is answered the same way.
    relay.cut();
    EXPECT_EQ(stations(db()), 2);
    EXPECT_EQ(log_messages(home), (QStringList{lost(), back(), lost(), back()}));
    EXPECT_FALSE(read_file(home.data("Prot.txt")).contains(server_credentials().password.toLatin1()));
}

TEST_F(Served, AServerThatStaysDownFailsEachActionUntilItIsBack)
{
    add_station(db(), "Узловая");
    relay.go_down();
    for (int action = 0; action < 2; ++action) {
        try {
            add_station(db(), "Разъезд 12");
            ADD_FAILURE() << "stored with the server down";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains("Unable to complete network request to host \"127.0.0.1\"")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(log_messages(home), QStringList{lost()}) << "said once";
    relay.come_back();
    add_station(db(), "Разъезд 12");
    EXPECT_EQ(stations(db()), 2);
    EXPECT_EQ(log_messages(home), (QStringList{lost(), back()}));
    EXPECT_TRUE(db().isOpen());
}

TEST_F(Served, AUnitRunsAgainFromItsStartAndOnlyOnce)
{
    // Cut between two statements of one transaction: the first insert is
    // rolled back by the server and both run again on the new connection.
    int runs = 0;
    with_conflict_retry(db().connection(), [&](Work &w) {
        ++runs;
        w.run("insert into STN values('Узловая')");
        if (runs == 1)
            relay.cut();
        w.run("insert into STN values('Разъезд 12')");
        return 0;
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(db().scalar("select list(NAMESTN, ',') from (select NAMESTN from STN order by 1)").toString(),
              "Разъезд 12,Узловая");

    // A connection that goes again during the second run is not chased further.
    runs = 0;
    EXPECT_THROW(with_conflict_retry(db().connection(), [&](Work &w) {
                     ++runs;
                     relay.cut();
                     w.run("insert into STN values('Тупик')");
                     return 0;
                 }),
                 DbError);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(stations(db()), 2) << "the next action opens it again";
}

TEST_F(Served, ACommitThatMetTheLossIsNeverRunAgain)
{
    // The server may or may not have kept it: the operator is told, and the
    // connection is open again for the next action.
    int runs = 0;
    try {
        with_conflict_retry(db().connection(), [&](Work &w) {
            ++runs;
            w.run("insert into STN values('Узловая')");
            relay.cut();
            return 0;
        });
        ADD_FAILURE() << "a lost commit passed for a stored one";
    } catch (const CommitLost &e) {
        EXPECT_TRUE(is_connection_lost(e)) << e.text().toStdString();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(stations(db()), 0);
    EXPECT_EQ(log_messages(home), (QStringList{lost(), back()}));
}

TEST_F(Served, AWrongStatementOrValueOpensNothingAgain)
{
    EXPECT_THROW(db().exec("insert into NO_SUCH_TABLE values(1)"), DbError);
    EXPECT_THROW(db().exec("insert into STN values('Слишком длинное имя станции, какого не бывает, "
                           "длиннее любого поля таблицы станций')"),
                 DbError);
    EXPECT_EQ(relay.accepted(), 1);
    EXPECT_EQ(log_messages(home), QStringList{});
}

TEST_F(Served, AnAttachmentTheServerShutIsOpenedAgain)
{
    // The administrator (or the server going down for an update) ends the
    // attachment: the engine says "connection shutdown", not a network error.
    const QString own = db().scalar("select CURRENT_CONNECTION from RDB$DATABASE").toString();
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase("QIBASE", "reconnect-admin");
        admin.setDatabaseName("127.0.0.1:" + path);
        admin.setUserName(server_credentials().user);
        admin.setPassword(server_credentials().password);
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        admin.transaction();
        QSqlQuery q(admin);
        ASSERT_TRUE(q.exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + own))
            << q.lastError().text().toStdString();
        admin.commit();
        admin.close();
    }
    QSqlDatabase::removeDatabase("reconnect-admin");
    add_station(db(), "Узловая");
    EXPECT_EQ(stations(db()), 1);
    EXPECT_NE(db().scalar("select CURRENT_CONNECTION from RDB$DATABASE").toString(), own);
    EXPECT_EQ(log_messages(home), (QStringList{lost(), back()}));
}
