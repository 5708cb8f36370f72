// zire-audit on real databases: the chain checked whole, rows changed, deleted
// and inserted by hand with isql-fb as the owner found at their row, and the
// events of a period listed as text and as CSV.
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "journal.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace zire;
using namespace zire::test;

namespace {

struct AuditRun {
    int code = -1;
    QByteArray out;
    QString err;
};

AuditRun audit(const QStringList &args)
{
    QProcess p;
    p.start(build_dir() + "/zire-audit", args);
    AuditRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    // Qt's own notes (a session without XDG_RUNTIME_DIR) are not the tool's.
    for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith("QStandardPaths: "))
            r.err += line + "\n";
    return r;
}

JournalEvent event(const QString &kind, const QString &num_tc, const QMap<QString, QString> &after)
{
    JournalEvent e;
    e.kind = kind;
    e.object = "CAR";
    e.numttn = 17;
    e.num_tc = num_tc;
    e.operator_name = "Петрова А.В.";
    e.after = after;
    return e;
}

// A database of the set-up with three events, closed again for the tools.
class Audit : public ::testing::Test {
protected:
    TempHome home;
    QString gdb = install_database(home);
    QByteArray head;

    void SetUp() override
    {
        Database &db = Database::current();
        db.open(gdb, {});
        record_event(db.connection(), event("CORRECTION", "51234567", {{"P", "0.8350"}}));
        record_event(db.connection(), event("CAR_REMOVED", "51234568", {{"PRIZN_TC", "3"}}));
        record_event(db.connection(), event("TASK_COMPLETED", "", {{"PRIZN", "3"}}));
        head = verify_journal(db.connection()).head;
        db.close();
    }
    // The owner, as an attacker would: the trigger dropped first.
    void tamper(const QByteArray &statements)
    {
        const RunResult r = run_isql(gdb, "drop trigger JOURNAL_FIXED;\ncommit;\n" + statements + "\ncommit;\n");
        ASSERT_EQ(r.code, 0) << r.output.toStdString();
    }
};

} // namespace

TEST_F(Audit, AWholeChainIsCountedAndItsHeadShown)
{
    // The database of the data folder when none is named, as zire-backup takes it.
    const AuditRun r = audit({"--verify"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "zire-audit: 3 events checked, the chain is whole (last ID 3, digest " + head + ")\n");
    EXPECT_EQ(audit({"--verify", "--database", gdb}).out, r.out);
}

TEST_F(Audit, ARowChangedDeletedOrInsertedByHandIsFoundAtThatRow)
{
    struct Case {
        const char *what;
        QByteArray statements;
        QByteArray found;
    };
    const Case cases[] = {
        {"changed", "update JOURNAL set AFTER_TEXT='P=0.9000' where ID=1;",
         "the chain breaks at ID 1: digest differs (0 events before it are whole)"},
        {"changed, its digest recomputed by the rules but not the next row's",
         "update JOURNAL set NUM_TC='51234999', DIGEST=(select DIGEST from JOURNAL where ID=3) where ID=2;",
         "the chain breaks at ID 2: digest differs (1 events before it are whole)"},
        {"deleted", "delete from JOURNAL where ID=2;",
         "the chain breaks at ID 3: ID missing or out of order (1 events before it are whole)"},
        {"inserted at the end", "insert into JOURNAL select 4, EVENT_TIME, PC, OS_USER, OPERATOR, KIND, OBJ, NUMTTN, "
                                "NUM_TC, OBJ_KEY, BEFORE_TEXT, AFTER_TEXT, DIGEST, DIGEST from JOURNAL where ID=3;",
         "the chain breaks at ID 4: digest differs (3 events before it are whole)"},
        {"inserted in place of another", "delete from JOURNAL where ID=2; insert into JOURNAL select 2, EVENT_TIME, PC, "
                                         "OS_USER, OPERATOR, KIND, OBJ, NUMTTN, NUM_TC, OBJ_KEY, BEFORE_TEXT, AFTER_TEXT, "
                                         "PREV_DIGEST, DIGEST from JOURNAL where ID=3;",
         "the chain breaks at ID 2: previous digest differs (1 events before it are whole)"},
    };
    const QByteArray pristine = read_file(gdb);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(gdb, pristine);
        tamper(c.statements);
        const AuditRun r = audit({"--verify", "--database", gdb});
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.out, "zire-audit: " + c.found + "\n");
    }
}

TEST_F(Audit, TheEventsOfAPeriodAreListedAsTextAndAsCsv)
{
    // A value with a comma, quotes and a second line, and an event of another year.
    {
        Database &db = Database::current();
        db.open(gdb, {});
        record_event(db.connection(), event("CORRECTION", "51234569", {{"N_NAKLAD", "ТН \"7\", доп."}, {"P", "0.8"}}));
        db.close();
    }
    tamper("insert into JOURNAL select 5, '2020-01-02 10:00:00', PC, OS_USER, OPERATOR, KIND, OBJ, NUMTTN, NUM_TC, "
           "OBJ_KEY, BEFORE_TEXT, AFTER_TEXT, DIGEST, DIGEST from JOURNAL where ID=1;");
    Database &db = Database::current();
    db.open(gdb, {});
    std::vector<JournalRow> rows;
    read_journal(db.connection(), {}, {}, [&](const JournalRow &r) {
        rows.push_back(r);
        return true;
    });
    db.close();
    ASSERT_EQ(rows.size(), 5u);
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const auto when = [&](int i) { return rows[i].event_time.toString("dd.MM.yyyy hh:mm:ss"); };
    const QString who = rows[0].pc + "," + rows[0].os_user;

    const AuditRun csv = audit({"--from", QDate::currentDate().toString(Qt::ISODate), "--to", today, "--csv",
                                "--database", gdb});
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(csv.out),
              "№,Дата и время,Компьютер,Пользователь,Оператор,Событие,Объект,Задание,Цистерна,Ключ,Было,Стало\r\n"
              "1," + when(0) + "," + who + ",Петрова А.В.,Корректировка результатов,CAR,17,51234567,,,P=0.8350\r\n"
              "2," + when(1) + "," + who + ",Петрова А.В.,Снятие цистерны с задания,CAR,17,51234568,,,PRIZN_TC=3\r\n"
              "3," + when(2) + "," + who + ",Петрова А.В.,Завершение задания вручную,CAR,17,,,,PRIZN=3\r\n"
              "4," + when(3) + "," + who + ",Петрова А.В.,Корректировка результатов,CAR,17,51234569,,,"
              "\"N_NAKLAD=ТН \"\"7\"\", доп.\nP=0.8\"\r\n");
    EXPECT_EQ(csv.err, "zire-audit: 4 events from " + today + " to " + today + "\n");

    const AuditRun text = audit({"--from", "01.01.2020", "--to", "2020-01-02", "--database", gdb});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(text.out),
              "№\tДата и время\tКомпьютер\tПользователь\tОператор\tСобытие\tОбъект\tЗадание\tЦистерна\tКлюч\tБыло\tСтало\n"
              "5\t02.01.2020 10:00:00\t" + rows[0].pc + "\t" + rows[0].os_user
                  + "\tПетрова А.В.\tКорректировка результатов\tCAR\t17\t51234567\t\t\tP=0.8350\n");
}

TEST(AuditCommandLine, AWrongCommandLineIsRefusedBeforeTheDatabaseIsOpened)
{
    TempHome home;
    for (const QStringList &args : {QStringList{}, {"--verify", "--from", "2026-01-01", "--to", "2026-01-02"},
                                    {"--from", "2026-01-01"}, {"--verify", "--csv"}, {"--verify", "extra"}}) {
        const AuditRun r = audit(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const AuditRun r = audit({"--from", "2026-02-30", "--to", "2026-03-01"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "zire-audit: a date is YYYY-MM-DD or DD.MM.YYYY\n");
    // No database where the data folder says: the engine's words, and no chain claimed.
    const AuditRun missing = audit({"--verify"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.startsWith("zire-audit: cannot open the database ")) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());
}
