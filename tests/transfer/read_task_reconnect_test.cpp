// A reading on a database server whose connection goes away between records:
// each record is stored once after the reconnect and the task completes.
#include "read_task_fixture.h"
#include "server_relay.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace zire;
using namespace zire::test;

TEST(ReadingReconnects, EveryRecordIsStoredOnceAndTheTaskCompletes)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh starts one)";
    const QList<Car> cars = {{"51234567", "9049", "0092"},
                             {"51234568", "869", "0050"},
                             {"73456781", "1500", "0092"},
                             {"51234570", "9049", "0050"},
                             {"7345", "869", "0092"}};
    ReadingYard y;
    // The yard's database on the server, reached through a relay: a copy the
    // embedded engine never had (it keeps a file it had from the server).
    Database::current().close();
    ServerRelay relay;
    const QString served = serve_database(y.home);
    DbCredentials login;
    login.password = qEnvironmentVariable("ZIRE_DB_PASSWORD", login.password);
    Database::current().open(relay.connection_string(served), login);
    seed_reference_data();
    add_task(7, 1, cars);
    ASSERT_TRUE(write_to_console(1, 7, cars));
    ASSERT_EQ(y.sim->command("measure"), "ok measured 5");

    // Another PC watches the records arrive, straight on the server.
    QSqlDatabase watch = QSqlDatabase::addDatabase("QIBASE", "reading-watch");
    watch.setDatabaseName("127.0.0.1:" + served);
    watch.setUserName(login.user);
    watch.setPassword(login.password);
    ASSERT_TRUE(watch.open()) << watch.lastError().text().toStdString();
    const auto stored = [&] {
        watch.transaction();
        QSqlQuery q(watch);
        const int n = q.exec("select count(*) from TTN_TC where NUMTTN=7 and PRIZN_TC=2") && q.next() ? q.value(0).toInt() : -1;
        q.finish();
        watch.commit();
        return n;
    };

    // The server ends after each record stored but the last.
    y.capture.answer(false);
    int seen = 0, cuts = 0;
    y.window->readButton->click();
    ASSERT_TRUE(wait_until(
        [&] {
            if (const int n = stored(); n > seen && n < 5) {
                relay.cut();
                seen = n;
                ++cuts;
            }
            return !y.window->readingTimer->isActive() && !y.window->removalTimer->isActive();
        },
        60000));
    watch.close();
    watch = QSqlDatabase();
    QSqlDatabase::removeDatabase("reading-watch");

    EXPECT_GE(cuts, 2);
    EXPECT_EQ(y.capture.messages, QStringList{"Чтение завершено!"});
    EXPECT_EQ(dump("select NUM_TC,PRIZN_TC from TTN_TC where NUMTTN=7 order by NUM_TC"),
              (QStringList{"51234567|2", "51234568|2", "51234570|2", "7345|2", "73456781|2"}));
    EXPECT_EQ(dump("select NUM_Z,NUM_TC from TTN_TIME_P order by NUM_Z"),
              (QStringList{"1|51234567", "2|51234568", "3|73456781", "4|51234570", "5|7345"}));
    EXPECT_EQ(dump("select PRIZN,KOL_TC from TTN where NUMTTN=7"), QStringList{"3|5"});
    EXPECT_EQ(resume_file(), (QVector<qint32>{0, 0, 0, 0, 0}));

    // The reading's own entries are those of a reading that met nothing;
    // the connection's loss and return are said once each time.
    const QString name = relay.connection_string(served);
    QStringList reading, connection;
    for (const QString &line : y.log())
        (line.contains(" БД " + name) ? connection : reading) << line;
    EXPECT_EQ(reading, (QStringList{"Чтение данных из ПУ.recive_comm43().Адрес ПУ-1,№ метршт.-5,Версия ПУ.0.\n",
                                    "Cчитана информация: № задания-7,кол-во измер.-5,тип базы-1.\n",
                                    "Все измерения по этому заданию завершены.Снимать задание с пульта?.\n",
                                    "Чтение данных завершено.\n"}));
    QStringList expected;
    for (int k = 0; k < cuts; ++k)
        expected << "Потеряно соединение с БД " + name + ".\n" << "Соединение с БД " + name + " восстановлено.\n";
    EXPECT_EQ(connection, expected);
}
