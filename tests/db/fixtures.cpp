// Fixture databases of older releases, made by isql-fb from scripts in the test tree.
#include "fixtures.h"

#include "database.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zire::test {

namespace {

RunResult run(const QString &program, const QStringList &args)
{
    zire::prepare_firebird_environment();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    RunResult r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.output = QStringLiteral("timed out");
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

RunResult run_setup(const QStringList &args)
{
    return run(build_dir() + QStringLiteral("/zire-setup"), args);
}

RunResult run_isql(const QString &database, const QByteArray &script)
{
    QTemporaryDir tmp;
    const QString script_path = tmp.filePath(QStringLiteral("script.sql"));
    write_file(script_path, script);
    QStringList args{QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-i"), script_path};
    // Embedded, a user other than root is known by the name it gives.
    if (!database.isEmpty())
        args = QStringList{database, QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args;
    return run(QStringLiteral("isql-fb"), args);
}

void make_database_from_fixture(const QString &path, const QString &fixture)
{
    QFile::remove(path);
    const QByteArray body = read_file(source_dir() + QStringLiteral("/tests/db/fixtures/") + fixture);
    ASSERT_FALSE(body.isEmpty()) << "fixture " << fixture.toStdString() << " missing";
    QString literal = path;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QByteArray script = "create database '" + literal.toUtf8()
        + "' user 'SYSDBA' page_size 8192 default character set WIN1251;\n" + body;
    const RunResult r = run_isql(QString(), script);
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
}

void apply_fixture(const QString &path, const QString &fixture)
{
    const QByteArray body = read_file(source_dir() + QStringLiteral("/tests/db/fixtures/") + fixture);
    ASSERT_FALSE(body.isEmpty()) << "fixture " << fixture.toStdString() << " missing";
    const RunResult r = run_isql(path, body);
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
}

QStringList column_types(const QString &table)
{
    QStringList types;
    const auto rows = Database::current().select(
        "select rf.RDB$FIELD_NAME as NAME, f.RDB$FIELD_TYPE as T, coalesce(f.RDB$FIELD_SUB_TYPE, 0) as SUB, "
        "f.RDB$FIELD_PRECISION as PREC, -coalesce(f.RDB$FIELD_SCALE, 0) as SCALE, f.RDB$CHARACTER_LENGTH as LEN, "
        "f.RDB$CHARACTER_SET_ID as CS from RDB$RELATION_FIELDS rf "
        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "where rf.RDB$RELATION_NAME = :T order by rf.RDB$FIELD_POSITION", {{"T", table}});
    for (const auto &row : rows) {
        const int t = row.value("T").toInt();
        const QString len = row.value("LEN").toString();
        // Text that is not WIN1251 is marked, so a wrong character set shows too.
        const QString cs = row.value("CS").toInt() == 52 ? QString() : " cs" + row.value("CS").toString();
        QString type;
        if (t == 14)
            type = "char(" + len + ")" + cs;
        else if (t == 37)
            type = "varchar(" + len + ")" + cs;
        else if ((t == 7 || t == 8 || t == 16) && row.value("SUB").toInt() != 0)
            type = "numeric(" + row.value("PREC").toString() + "," + row.value("SCALE").toString() + ")";
        else
            type = QHash<int, QString>{{7, "smallint"}, {8, "integer"}, {16, "bigint"}, {27, "double precision"},
                                       {12, "date"}, {13, "time"}, {35, "timestamp"}}.value(t, "type " + QString::number(t));
        types << text_of(row, "NAME") + " " + type;
    }
    return types;
}

} // namespace zire::test
