// The "localhost:" road of start-up, against the Firebird server that scripts/firebird-server.sh starts.
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>


using namespace zire;
using namespace zire::test;

namespace {

const QString remote_protocol =
    "select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION";

} // namespace

TEST(Server, StartUpReachesAFileTheServerHoldsThroughLocalhost)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on localhost:3050 (scripts/firebird-server.sh starts one)";
    TempHome home;
    const QString path = install_database(home);
    // The server runs as its own user: let it through the private folders.
    for (QString dir = QFileInfo(path).absolutePath(); dir.startsWith(home.path()); dir = QFileInfo(dir).absolutePath())
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                       | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);

    const DbCredentials credentials = server_credentials();
    {
        // Another PC's session: the server opens the file and keeps it.
        QSqlDatabase other = QSqlDatabase::addDatabase("QIBASE", "other-pc");
        other.setDatabaseName("localhost:" + path);
        other.setUserName(credentials.user);
        other.setPassword(credentials.password);
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        QSqlQuery(other).exec("insert into STN values('Разъезд 12')");
        other.commit();

        // The embedded engine cannot take a file the server holds; the client
        // library reaches it through the server instead (its loopback
        // provider, or start-up's own retry with "localhost:"), never with a
        // second engine on the same file.
        Database &db = Database::current();
        const QString opened = open_with_server_fallback(db, path, credentials);
        EXPECT_TRUE(opened == path || opened == "localhost:" + path) << opened.toStdString();
        EXPECT_TRUE(db.scalar(remote_protocol).toString().startsWith("TCP"));
        EXPECT_EQ(db.scalar("select NAMESTN from STN").toString(), "Разъезд 12");
        db.exec("update STN set NAMESTN=:N", {{"N", QString("Узловая")}});

        QSqlQuery q(other);
        other.transaction();
        ASSERT_TRUE(q.exec("select NAMESTN from STN") && q.next());
        EXPECT_EQ(q.value(0).toString(), "Узловая");
        q.finish();
        other.commit();
        db.close();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-pc");

    // With the server gone from the file, start-up takes the file path itself
    // and the embedded engine opens it.
    EXPECT_EQ(open_with_server_fallback(Database::current(), path, credentials), path);
    EXPECT_TRUE(Database::current().scalar(remote_protocol).isNull());
    Database::current().close();

    // "localhost:" itself always goes through the server.
    Database::current().open("localhost:" + path, credentials);
    EXPECT_TRUE(Database::current().scalar(remote_protocol).toString().startsWith("TCP"));
    Database::current().close();
}

TEST(Server, AWrongPasswordIsTheServersError)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on localhost:3050";
    TempHome home;
    const QString path = install_database(home);
    try {
        Database::current().open("localhost:" + path, {"SYSDBA", "not-the-password"});
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains("password")) << e.text().toStdString();
    }
}
