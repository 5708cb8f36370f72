// The journal of changes: its rows, its chain, two PCs writing at once, and the trigger that keeps rows as written.
#include "conflict_retry.h"
#include "database.h"
#include "dbtestsupport.h"
#include "journal.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <thread>

using namespace zire;
using namespace zire::test;

namespace {

JournalEvent correction()
{
    JournalEvent e;
    e.kind = "CORRECTION";
    e.object = "CAR";
    e.numttn = 17;
    e.num_tc = "51234567";
    e.operator_name = "Петрова А.В.";
    e.before = {{"P", "0.8312"}, {"M", "52310.5"}};
    e.after = {{"P", "0.8350"}, {"M", "52549.7"}};
    return e;
}

std::vector<JournalRow> journal_rows()
{
    std::vector<JournalRow> rows;
    read_journal(Database::current().connection(), {}, {}, [&](const JournalRow &r) {
        rows.push_back(r);
        return true;
    });
    return rows;
}

} // namespace

TEST(Journal, TwoEventsChainAndVerify)
{
    DbHome home;
    Database &db = Database::current();
    record_event(db.connection(), correction());
    JournalEvent upgrade;
    upgrade.kind = "SCHEMA_UPGRADE";
    upgrade.object = "DATABASE";
    record_event(db.connection(), upgrade);

    const auto rows = journal_rows();
    ASSERT_EQ(rows.size(), 2u);
    const JournalRow &a = rows[0], &b = rows[1];
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(a.kind, "CORRECTION");
    EXPECT_EQ(a.object, "CAR");
    EXPECT_EQ(a.numttn.toLongLong(), 17);
    EXPECT_EQ(a.num_tc, "51234567");
    EXPECT_EQ(a.operator_name, "Петрова А.В.");
    EXPECT_EQ(a.before_text, "M=52310.5\nP=0.8312");
    EXPECT_EQ(a.after_text, "M=52549.7\nP=0.8350");
    EXPECT_EQ(a.pc, QSysInfo::machineHostName());
    EXPECT_FALSE(a.os_user.isEmpty());
    EXPECT_TRUE(a.object_key.isNull());
    EXPECT_LE(qAbs(a.event_time.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(a.prev_digest, QByteArray(64, '0'));
    EXPECT_EQ(a.digest, journal_digest(a));
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(b.prev_digest, a.digest);
    EXPECT_TRUE(b.operator_name.isNull() && b.before_text.isNull() && b.after_text.isNull() && !b.numttn.isValid());
    EXPECT_EQ(b.digest, journal_digest(b));

    // Stored NULLs stay NULL (the digest tells them from empty texts).
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL where ID=2 and OPERATOR is null and NUM_TC is null and "
                        "NUMTTN is null and BEFORE_TEXT is null and AFTER_TEXT is null").toInt(), 1);

    const JournalCheck check = verify_journal(db.connection());
    EXPECT_TRUE(check.whole);
    EXPECT_EQ(check.checked, 2);
    EXPECT_EQ(check.head, b.digest);
}

TEST(Journal, TheDigestCoversEveryFieldAndTellsNullFromEmpty)
{
    JournalRow r;
    r.id = 5;
    r.event_time = QDateTime(QDate(2026, 3, 1), QTime(8, 5, 9, 120));
    r.pc = "yard-1";
    r.os_user = "oper";
    r.kind = "CAR_REMOVED";
    r.prev_digest = QByteArray(64, 'a');
    // 1:5 23:2026-03-01T08:05:09.120 6:yard-1 4:oper - 11:CAR_REMOVED - - - - - - 64:aaa…
    const QByteArray text = "1:523:2026-03-01T08:05:09.1206:yard-14:oper-11:CAR_REMOVED------64:" + QByteArray(64, 'a');
    EXPECT_EQ(journal_digest(r), QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());

    const QByteArray base = journal_digest(r);
    JournalRow empty = r;
    empty.operator_name = "";
    EXPECT_NE(journal_digest(empty), base) << "an empty text is not NULL";
}

// Two PCs, each on its own connection, writing events at once: one chain, no ID twice.
TEST(Journal, TwoPcsWritingAtOnceMakeOneChain)
{
    DbHome home;
    constexpr int per_pc = 25;
    auto pc = [&](const QString &connection) {
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QIBASE", connection);
            c.setDatabaseName(home.gdb);
            c.setUserName(DbCredentials{}.user);
            c.setPassword(qEnvironmentVariable("ZIRE_DB_PASSWORD", DbCredentials{}.password));
            ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
            for (int i = 0; i < per_pc; ++i) {
                JournalEvent e = correction();
                e.object_key = connection + QString::number(i);
                try {
                    record_event(c, e);
                } catch (const DbError &err) {
                    ADD_FAILURE() << err.text().toStdString();
                }
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(connection);
    };
    std::thread a(pc, QStringLiteral("pc-a"));
    std::thread b(pc, QStringLiteral("pc-b"));
    a.join();
    b.join();

    Database &db = Database::current();
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL").toInt(), 2 * per_pc);
    EXPECT_EQ(db.scalar("select count(distinct OBJ_KEY) from JOURNAL").toInt(), 2 * per_pc);
    const JournalCheck check = verify_journal(db.connection());
    EXPECT_TRUE(check.whole) << check.broken_id << " " << check.reason.toStdString();
    EXPECT_EQ(check.checked, 2 * per_pc);
}

// The event rolls back with the change it records, and a failing event takes the change with it.
TEST(Journal, TheEventAndItsChangeCommitTogetherOrNotAtAll)
{
    DbHome home;
    Database &db = Database::current();
    EXPECT_THROW(with_conflict_retry(db.connection(), [](Work &w) {
                     w.run("insert into STN values('Узловая')");
                     record_event(w, correction());
                     throw DbError("the change failed after its event");
                     return 0;
                 }),
                 DbError);
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from STN").toInt(), 0);

    // No lock row for the head: the event cannot be chained, and the change stays out.
    db.exec("delete from KEYLOCK where TNAME='JOURNAL'");
    EXPECT_THROW(with_conflict_retry(db.connection(), [](Work &w) {
                     w.run("insert into STN values('Узловая')");
                     record_event(w, correction());
                     return 0;
                 }),
                 DbError);
    EXPECT_EQ(db.scalar("select count(*) from STN").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL").toInt(), 0);
}

// Not even the owner changes or deletes a row while the trigger stands.
TEST(Journal, RowsAreNeverChangedOrDeleted)
{
    DbHome home;
    Database &db = Database::current();
    record_event(db.connection(), correction());
    for (const char *statement : {"update JOURNAL set NUM_TC='00000000'", "delete from JOURNAL"}) {
        try {
            db.exec(statement);
            ADD_FAILURE() << statement << " was let through";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains("JOURNAL_FIXED")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(db.scalar("select NUM_TC from JOURNAL").toString(), "51234567");
}

// A text too long to cross as one column (a task of many cars) is checked
// whole all the same, and a change in it is found.
TEST(Journal, LongTextsAreCheckedWhole)
{
    DbHome home;
    Database &db = Database::current();
    record_event(db.connection(), correction());
    JournalEvent big = correction();
    for (int i = 0; i < 99; ++i)
        big.before.insert(QString("TC.%1").arg(51000000 + i), QString(120, QChar(0x0416)));
    record_event(db.connection(), big);
    // Texts of just 1000 and 1001 bytes, about where the check reads them another way; an empty one.
    for (int bytes : {1000, 1001, 2}) {
        JournalEvent edge = correction();
        edge.before = {{"X", QString(bytes - 2, 'a')}};
        record_event(db.connection(), edge);
    }
    ASSERT_GT(db.scalar("select octet_length(BEFORE_TEXT) from JOURNAL where ID=2").toInt(), 8000);
    EXPECT_EQ(db.scalar("select list(octet_length(BEFORE_TEXT)) from JOURNAL where ID between 3 and 5").toString(),
              "1000,1001,2");
    EXPECT_TRUE(verify_journal(db.connection()).whole);
    EXPECT_EQ(verify_journal(db.connection()).checked, 5);

    db.exec("drop trigger JOURNAL_FIXED");
    db.exec("update JOURNAL set BEFORE_TEXT = replace(BEFORE_TEXT, 'TC.51000042', 'TC.51000043') where ID=2");
    const JournalCheck check = verify_journal(db.connection());
    EXPECT_FALSE(check.whole);
    EXPECT_EQ(check.broken_id, 2);
    EXPECT_EQ(check.reason, "digest differs");
}

TEST(Journal, KindsHaveRussianCaptions)
{
    EXPECT_EQ(journal_kind_caption("CORRECTION"), "Корректировка результатов");
    EXPECT_EQ(journal_kind_caption("NO_SUCH_KIND"), "NO_SUCH_KIND");
}

// KEYLOCK's row JOURNAL counts the events and so names the head: the last
// rows deleted by hand are found, and a count set back by hand puts itself
// right without a second row under one ID.
TEST(Journal, TheLockRowKeepsTheChainsEnd)
{
    DbHome home;
    Database &db = Database::current();
    for (int i = 0; i < 3; ++i)
        record_event(db.connection(), correction());
    EXPECT_EQ(db.scalar("select ADDED from KEYLOCK where TNAME='JOURNAL'").toInt(), 3);

    db.exec("drop trigger JOURNAL_FIXED");
    db.exec("delete from JOURNAL where ID=3");
    JournalCheck check = verify_journal(db.connection());
    EXPECT_FALSE(check.whole);
    EXPECT_EQ(check.broken_id, 3);
    EXPECT_EQ(check.reason, "ID missing or out of order");
    EXPECT_EQ(check.checked, 2);

    // The depot's work goes on, and the gap stays in sight.
    record_event(db.connection(), correction());
    EXPECT_EQ(db.scalar("select list(ID) from (select ID from JOURNAL order by ID)").toString(), "1,2,4");
    check = verify_journal(db.connection());
    EXPECT_EQ(check.broken_id, 4);
    EXPECT_EQ(check.reason, "ID missing or out of order");

    db.exec("delete from JOURNAL where ID=4");
    db.exec("update KEYLOCK set ADDED=2 where TNAME='JOURNAL'");
    EXPECT_TRUE(verify_journal(db.connection()).whole);
    db.exec("update KEYLOCK set ADDED=0 where TNAME='JOURNAL'");
    record_event(db.connection(), correction());
    EXPECT_EQ(db.scalar("select list(ID) from (select ID from JOURNAL order by ID)").toString(), "1,2,3");
    EXPECT_EQ(db.scalar("select ADDED from KEYLOCK where TNAME='JOURNAL'").toInt(), 3);
    check = verify_journal(db.connection());
    EXPECT_TRUE(check.whole) << check.broken_id << " " << check.reason.toStdString();
    EXPECT_EQ(check.checked, 3);
}

// --verify writes each field as journal_digest does, times before 2000 and
// at the end of a day included.
TEST(Journal, TheCheckSerialisesAsTheDigestDoes)
{
    DbHome home;
    Database &db = Database::current();
    QByteArray prev = journal_genesis_digest();
    qint64 id = 0;
    for (const QDateTime &t : {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)),
                               QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0, 7)),
                               QDateTime(QDate(2031, 7, 15), QTime(13, 4, 5, 120))}) {
        JournalRow r;
        r.id = ++id;
        r.event_time = t;
        r.pc = "yard-1";
        r.os_user = "oper";
        r.kind = "CAR_REMOVED";
        r.numttn = qint64(id == 2 ? 0 : 123456789);
        r.num_tc = id == 3 ? "" : "51000017";
        r.before_text = id == 1 ? QString() : "PRIZN_TC=1";
        r.prev_digest = prev;
        r.digest = journal_digest(r);
        prev = r.digest;
        db.exec("insert into JOURNAL(ID,EVENT_TIME,PC,OS_USER,KIND,NUMTTN,NUM_TC,BEFORE_TEXT,PREV_DIGEST,DIGEST) "
                "values(:I,:T,:PC,:U,:K,:N,:TC,:B,:P,:D)",
                {{"I", r.id}, {"T", r.event_time}, {"PC", r.pc}, {"U", r.os_user}, {"K", r.kind}, {"N", r.numttn},
                 {"TC", r.num_tc}, {"B", r.before_text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.before_text)},
                 {"P", QString::fromLatin1(r.prev_digest)}, {"D", QString::fromLatin1(r.digest)}});
    }
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL where NUM_TC = ''").toInt(), 1);
    const JournalCheck check = verify_journal(db.connection());
    EXPECT_TRUE(check.whole) << check.broken_id << " " << check.reason.toStdString();
    EXPECT_EQ(check.checked, 3);
}
