// A depot's own calibration tables: the file's checks, and zire-gtab --import run on a copy of the supplied database.
#include "calibration_csv.h"
#include "database.h"
#include "dbtestsupport.h"
#include "fixtures.h"
#include "testsupport.h"
#include "text1251.h"
#include "volume.h"

#include <QCryptographicHash>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zire;
using namespace zire::measure;
using namespace zire::test;

namespace {

// A small sound table: litres rise by 100 a centimetre, faster low down.
QByteArray table_csv(const QByteArray &name, int top, const QByteArray &separator = ";", int step = 100)
{
    // The header ends in \n and every row in \r\n, so the reader meets mixed line endings. Litres
    // are cm * step plus 50 from 5 cm on: with step 100, 4 cm holds 400, 5 cm holds 550 and a top
    // of 100 holds 10050.
    QByteArray csv = "type" + separator + "height_cm" + separator + "litres\n";
    for (int cm = 1; cm <= top; ++cm)
        csv += name + separator + QByteArray::number(cm) + separator + QByteArray::number(cm * step + (cm < 5 ? 0 : 50)) + "\r\n";
    return csv;
}

struct ToolRun {
    // Stays -1 when the tool did not finish in time.
    int code = -1;
    QString out, err;
};

ToolRun gtab(const QStringList &args)
{
    QProcess p;
    p.start(build_dir() + "/zire-gtab", args);
    ToolRun r;
    // A tool still running after 60 seconds is killed and reported with code -1 and no output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    // Qt's own notes (a session without XDG_RUNTIME_DIR) are not the tool's.
    const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split('\n');
    // Splitting on \n leaves an empty last piece when the output ends in a newline, so joining
    // without a newline after the last piece keeps that newline. For example, "a\nQStandardPaths:
    // x\n" becomes "a\n".
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].startsWith("QStandardPaths: "))
            r.err += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return r;
}

} // namespace

TEST(CalibrationFile, EachFaultIsRefusedNamingItsLine)
{
    struct Case {
        const char *what;
        QByteArray csv;
        int line;
        QString message;
    };
    const QByteArray head = "type;height_cm;litres\n";
    const Case cases[] = {
        {"a missing centimetre", head + "А1;1;10\nА1;2;20\nА1;4;40\n", 4,
         "centimetre 3 of type А1 missing (the table goes on at 4)"},
        {"a table that does not start at 1 cm", head + "А1;2;20\nА1;3;30\n", 2,
         "centimetre 1 of type А1 missing (the table goes on at 2)"},
        {"a doubled centimetre", head + "А1;1;10\nА1;2;20\nА1;2;21\n", 4, "centimetre 2 of type А1 doubled (first on line 3)"},
        {"a volume that falls", head + "А1;1;10\nА1;2;30\nА1;3;29\n", 4, "volume of type А1 falls from 30 l at 2 cm to 29 l at 3 cm"},
        {"a decimal comma", head + "А1;1;10\nА1;2;20,5\n", 3, "litres \"20,5\" is not a whole non-negative number"},
        {"a line of two fields", head + "А1;1;10\nА1;2\n", 3, "expected type;height_cm;litres"},
        {"a decimal point", head + "А1;1;10\nА1;2;20.5\n", 3, "litres \"20.5\" is not a whole non-negative number"},
        {"a negative volume", head + "А1;1;-10\n", 2, "litres \"-10\" is not a whole non-negative number"},
        {"a negative height", head + "А1;-1;10\n", 2, "height \"-1\" is not a whole non-negative number"},
        {"a name of five characters", head + "ЦСТКА;1;10\n", 2, "type name \"ЦСТКА\" is longer than 4 characters"},
        {"a top beyond the rows", head + "А1;0;3\nА1;1;10\nА1;2;20\n", 2, "top 3 cm of type А1 lies beyond the table's rows (last 2 cm)"},
        {"a top below the rows", head + "А1;1;10\nА1;2;20\nА1;0;1\n", 4, "top 1 cm of type А1 lies below the table's last row (2 cm)"},
        {"a second type's fault names its own line", head + "А1;1;10\nБ2;1;10\nБ2;3;30\n", 4,
         "centimetre 2 of type Б2 missing (the table goes on at 3)"},
        {"a file without rows", head, 0, "no calibration rows in the file"},
    };
    // Any file that is accepted fails the case; a refused one must name the expected line and
    // text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read_calibration_csv(c.csv);
            ADD_FAILURE() << "accepted";
        } catch (const CalibrationFileError &e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.text(), c.message);
        }
    }
}

TEST(CalibrationFile, AFullVolumeOffTheNominalIsRefusedUnlessForced)
{
    const QByteArray csv = table_csv("Н1", 100); // full 10050 l on line 101
    // Against 10050 * 1.0039, about 10089 l, the miss is about 39 / 10089, or 0.39 %, inside 0.4
    // %. Against 10000 it is 50 / 10000 = 0.50 %, measured from the nominal.
    EXPECT_NO_THROW(read_calibration_csv(csv, 10050 * 1.0039));
    try {
        read_calibration_csv(csv, 10000);
        ADD_FAILURE() << "accepted";
    } catch (const CalibrationFileError &e) {
        EXPECT_EQ(e.line(), 101);
        EXPECT_EQ(e.text(), "full volume of type Н1, 10050 l, misses the nominal 10000 l by 0.50 % (more than 0.4 %); "
                            "--force imports it all the same");
    }
    // With force set, the same table is accepted and full() gives its value at the top, 10050.
    EXPECT_EQ(read_calibration_csv(csv, 10000, true).first().full(), 10050);
}

// A spreadsheet of a Russian desktop: Windows-1251, "," between fields, quoted
// names, a top line, two types in one file.
TEST(CalibrationFile, AWindows1251FileWithCommasReadsAsWritten)
{
    const QByteArray csv = to_cp1251("\"Тип\",\"Высота, см\"\n\"ЦС1\",0,3\n\"ЦС1\",1,10\n\"ЦС1\",2,25\n\"ЦС1\",3,25\n"
                                     "Ц2,2,7\nЦ2,1,5\n");
    const QVector<CalibrationTable> t = read_calibration_csv(csv);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].name, "ЦС1");
    EXPECT_EQ(t[0].top_cm, 3);
    EXPECT_EQ(t[0].litres, (QVector<qint32>{10, 25, 25}));
    EXPECT_EQ(t[0].top_line, 2);
    EXPECT_EQ(t[1].name, "Ц2");
    EXPECT_EQ(t[1].litres, (QVector<qint32>{5, 7}));
    EXPECT_EQ(t[1].first_line, 6);
}

// The tool on a copy of the supplied database, as a depot's engineer runs it with Zire closed.
class GtabImport : public ::testing::Test {
protected:
    // Declaration order matters: home must exist before install_database copies the database into
    // it for gdb.
    TempHome home;
    QString gdb = install_database(home);
    Database &db = Database::current();

    QString write_csv(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.path() + "/" + name;
        write_file(path, bytes);
        return path;
    }
    // Everything but the new column: the old types' values and rows, and TIPTC.
    QString snapshot()
    {
        // Covers the supplied rows up to 321 cm and the types numbered below 4. It leaves out T4
        // and NUM 4, which an import creates.
        QString s;
        for (const QSqlRecord &r : db.select("select URO,T1,T2,T3 from GTAB where URO<=321 order by URO"))
            s += QString("%1 %2 %3 %4\n").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                                r.value(3).toString());
        for (const QSqlRecord &r : db.select("select NAME,NUM from TIPTC where NUM<4 order by NUM"))
            s += text_of(r, "NAME") + "=" + r.value(1).toString() + "\n";
        return s;
    }
};

TEST_F(GtabImport, ATableImportedIsReadBackThroughTheVolumeCalculation)
{
    db.open(gdb, {});
    const QString before = snapshot();
    // The row count before the import, to show that rows are added.
    const int rows_before = db.scalar("select count(*) from GTAB").toInt();
    db.close();

    // A tall car: its table reaches above the supplied rows (321 cm).
    const QByteArray csv = table_csv("ОБР1", 330);
    const ToolRun r = gtab({"--import", write_csv("depot.csv", csv), "--database", gdb, "--nominal", "33050"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "zire-gtab: imported type ОБР1 (TIPTC.NUM=4, GTAB column T4): top 330 cm, full 33050 l\n");

    db.open(gdb, {});
    EXPECT_EQ(snapshot(), before) << "nothing else changes";
    EXPECT_EQ(db.scalar("select NUM from TIPTC where NAME='ОБР1'").toInt(), 4);
    EXPECT_EQ(column_types("GTAB"), (QStringList{"URO integer", "T1 integer", "T2 integer", "T3 integer", "T4 integer"}));
    // Rows run from URO 0 to 331. Row 0 holds the top, as the CSV's height-0 row does, and row
    // 331, top + 1, repeats the full volume. The supplied types get no values on the added rows.
    EXPECT_EQ(db.scalar("select count(*) from GTAB").toInt(), 332) << "rows up to the top + 1 added";
    EXPECT_GT(332, rows_before);
    EXPECT_EQ(db.scalar("select T4 from GTAB where URO=0").toInt(), 330);
    EXPECT_EQ(db.scalar("select T4 from GTAB where URO=331").toInt(), 33050) << "the row above the top is the full car";
    EXPECT_TRUE(db.scalar("select T1 from GTAB where URO=331").isNull());

    // At 20 C R_V gives the table's own value at a whole centimetre, and interpolates between them.
    struct Case { int height; QString volume; };
    // Heights step 100 per centimetre, so 450 lies halfway between 400 l at 4 cm and 550 l at 5
    // cm, giving 475. Results land on whole tens, rounding halves up: 25004 interpolates to 25054
    // and reads 25050, while 25005 gives 25055 and reads 25060. 33100 lies beyond top + 1 and
    // gives -1.
    const Case cases[] = {{100, "100"}, {400, "400"}, {500, "550"}, {25000, "25050"}, {33000, "33050"},
                          {25050, "25100"}, {25004, "25050"}, {25005, "25060"}, {450, "475"}, {33050, "33050"},
                          {33100, "-1"}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(volume_from_level(db, c.height, 4, "20").toDouble(), c.volume.toDouble()) << c.height;
    db.close();
}

TEST_F(GtabImport, ASecondImportOfANameIsRefusedThenReplaced)
{
    const QString first = write_csv("a.csv", table_csv("ОБР1", 280));
    // The first import, top 280 at 100 l per cm.
    ASSERT_EQ(gtab({"--import", first, "--database", gdb}).code, 0);

    const QString second = write_csv("b.csv", table_csv("ОБР1", 250, ",", 120));
    ToolRun r = gtab({"--import", second, "--database", gdb});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, second + ":2: type ОБР1 is already in the database (TIPTC.NUM=4); --replace replaces its table\n"
                                "zire-gtab: nothing written\n");
    db.open(gdb, {});
    EXPECT_EQ(db.scalar("select T4 from GTAB where URO=0").toInt(), 280);
    db.close();

    r = gtab({"--import", second, "--database", gdb, "--replace"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "zire-gtab: replaced type ОБР1 (TIPTC.NUM=4, GTAB column T4): top 250 cm, full 30050 l\n");
    db.open(gdb, {});
    EXPECT_EQ(db.scalar("select count(*) from TIPTC where NAME='ОБР1'").toInt(), 1);
    EXPECT_EQ(db.columns("GTAB").size(), 5) << "no second column";
    EXPECT_EQ(db.scalar("select T4 from GTAB where URO=0").toInt(), 250);
    // 12050 is 100 * 120 + 50, and row 251, top + 1, holds the full 30050.
    EXPECT_EQ(db.scalar("select T4 from GTAB where URO=100").toInt(), 12050);
    EXPECT_EQ(db.scalar("select T4 from GTAB where URO=251").toInt(), 30050);
    // Row 260 had a value under the 280 cm table; after the replacement, T4 is empty there.
    EXPECT_TRUE(db.scalar("select T4 from GTAB where URO=260").isNull()) << "the old, taller table is gone";

    // Each import is a journal event: the type, its rows and the digest of its table, before and after.
    const auto table = [](int top, int step) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(QByteArray("0;") + QByteArray::number(top) + "\n");
        for (int cm = 1; cm <= top + 1; ++cm)
            h.addData(QByteArray::number(cm) + ";" + QByteArray::number(qMin(cm, top) * step + (cm < 5 ? 0 : 50)) + "\n");
        return QString("COLUMN=T4\nNUM=4\nROWS=%1\nSHA256=%2\nTOP_CM=%3").arg(top + 2).arg(QString(h.result().toHex())).arg(top);
    };
    const QString first_table = table(280, 100), second_table = table(250, 120);
    const Rows events = db.select("select KIND, OBJ, OBJ_KEY, BEFORE_TEXT, AFTER_TEXT from JOURNAL order by ID");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(text_of(events[0], "KIND") + " " + text_of(events[0], "OBJ") + " " + text_of(events[0], "OBJ_KEY"),
              "CALIBRATION_IMPORTED TANK_TYPE ОБР1");
    // Only the replacement has a before text, and it equals the table the first import wrote.
    EXPECT_TRUE(events[0].isNull("BEFORE_TEXT"));
    EXPECT_EQ(text_of(events[1], "KIND"), "CALIBRATION_REPLACED");
    EXPECT_EQ(events[1].value("BEFORE_TEXT").toString(), events[0].value("AFTER_TEXT").toString());
    EXPECT_EQ(events[0].value("AFTER_TEXT").toString(), first_table);
    EXPECT_EQ(events[1].value("AFTER_TEXT").toString(), second_table);
    db.close();
}

TEST_F(GtabImport, AnImportWhoseEventCannotBeWrittenWritesNothing)
{
    db.open(gdb, {});
    // With the key row for JOURNAL gone, the event cannot be written. The new column, the type row
    // and the event must then all be absent afterwards.
    db.exec("delete from KEYLOCK where TNAME='JOURNAL'");
    db.close();
    const ToolRun r = gtab({"--import", write_csv("a.csv", table_csv("ОБР1", 280)), "--database", gdb});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("KEYLOCK: no row for JOURNAL")) << r.err.toStdString();
    db.open(gdb, {});
    EXPECT_EQ(db.columns("GTAB").size(), 4) << "the new column dropped again";
    EXPECT_EQ(db.scalar("select count(*) from TIPTC where NAME='ОБР1'").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from JOURNAL").toInt(), 0);
    db.close();
}

TEST_F(GtabImport, ADryRunPlotsTheCurvesAndWritesNothing)
{
    const QString png = home.path() + "/curves.png";
    // A table at 300 l per cm; --dry-run together with --plot writes only the picture.
    const ToolRun r = gtab({"--import", write_csv("a.csv", table_csv("ОБР1", 280, ",", 300)), "--database", gdb, "--dry-run",
                        "--plot", png});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("zire-gtab: nothing written (--dry-run)\n")) << r.out.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1200, 800));
    // Not a blank page: the imported curve is drawn in colour.
    bool coloured = false;
    // Samples every second pixel in each direction for a strong red, which is enough to find a
    // drawn curve.
    for (int y = 0; y < image.height() && !coloured; y += 2)
        for (int x = 0; x < image.width() && !coloured; x += 2) {
            const QColor c = image.pixelColor(x, y);
            coloured = c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(coloured);

    db.open(gdb, {});
    EXPECT_EQ(db.columns("GTAB").size(), 4);
    EXPECT_EQ(db.scalar("select count(*) from TIPTC where NAME='ОБР1'").toInt(), 0);
    db.close();
}

TEST_F(GtabImport, AFaultInTheFileWritesNothingAndNamesTheLine)
{
    const QString csv = write_csv("bad.csv", "type;height_cm;litres\nОБР1;1;10\nОБР1;2;5\n");
    const ToolRun r = gtab({"--import", csv, "--database", gdb, "--plot", home.path() + "/x.png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, csv + ":3: volume of type ОБР1 falls from 10 l at 1 cm to 5 l at 2 cm\nzire-gtab: nothing written\n");
    EXPECT_FALSE(QFile::exists(home.path() + "/x.png"));
    db.open(gdb, {});
    EXPECT_EQ(db.columns("GTAB").size(), 4);
    db.close();
}

TEST(GtabSample, TheSampleTableOfDbIsSound)
{
    // The sample table kept in the db directory must parse as a single type taller than 200 cm.
    const QVector<CalibrationTable> t = read_calibration_csv(read_file(source_dir() + "/db/calibration_sample.csv"));
    ASSERT_EQ(t.size(), 1);
    EXPECT_GT(t[0].top_cm, 200);
}
