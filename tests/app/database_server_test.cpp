// The INI key "Database": start-up opens the server it names instead of the local file.
#include "app_fixture.h"
#include "../tasks/tasks_fixture.h"
#include "inifile.h"
#include "server_relay.h"
#include "short_task_windows.h"
#include "task_entry_window.h"
#include "tasks_store.h"
#include "paths.h"
#include "text1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>


using namespace zire;
using namespace zire::test;

namespace {

// Sets each pair under ini_section in the file at ini_path(), so keys already in the file stay
// unless overwritten. A failed save is a fatal gtest failure, but the ASSERT only returns from
// this helper, not from the calling test.
void write_ini(const QVector<std::pair<QString, QString>> &values)
{
    IniFile ini(ini_path());
    for (const auto &[key, value] : values)
        ini.setValue(ini_section, key, value);
    ASSERT_TRUE(ini.save());
}

// Puts VP.dat and TFD.dat in the data folder before start. TFD.dat has the layout that tfd()
// builds in the export settings test: export switch 0, working-folder mode 1 and a 250-byte zero
// path field, so 4 + 4 + 250 = 258 bytes.
void skip_first_start_dialogs(const StartupHome &home)
{
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
}

} // namespace

TEST(DatabaseKey, StartUpOpensTheServerNamedInTheIniFile)
{
    // The two tests that save through the server need one listening. The refusal test below needs
    // none, so it has no such check.
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh starts one)";
    // The console added here has address 6, which the address label must show after start.
    StartupHome home([] { add_current_console(6, "COM9", 5, 0); });
    skip_first_start_dialogs(home);
    // The database lives on "the server", not in the data folder: the local
    // road would find no file.
    const QString served = home.path() + "/srv/Zire.gdb";
    ASSERT_TRUE(QDir().mkpath(home.path() + "/srv"));
    // Moving the file leaves nothing at the local path, so a start that fell back to the data
    // folder could not open it. The last check proves nothing was created there either.
    ASSERT_TRUE(QFile::rename(home.data("Zire.gdb"), served));
    // The server runs as its own user: let it through the private folders.
    for (QString dir = home.path() + "/srv"; dir.startsWith(home.path()); dir = QFileInfo(dir).absolutePath())
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                       | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // Other users may read and write the file, since the server process opens it for writing under
    // its own account.
    QFile::setPermissions(served, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // Uses the "host:path" form. The password comes from ZIRE_DB_PASSWORD, or the default written
    // here when that variable is unset.
    write_ini({{"Database", "127.0.0.1:" + served},
               {"DbPassword", qEnvironmentVariable("ZIRE_DB_PASSWORD", "quietfrog")}});

    ui::Capture capture;
    MainWindow w;
    w.start();
    Database &db = Database::current();
    // If opening fails, the captured messages are printed, showing what start-up reported.
    ASSERT_TRUE(db.isOpen()) << capture.messages.join("|").toStdString();
    EXPECT_EQ(db.databaseName(), "127.0.0.1:" + served);
    // Asks the server's monitoring tables for the protocol of this very attachment. A value
    // starting with "TCP" proves the connection went over the network.
    EXPECT_TRUE(db.scalar("select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS where MON$ATTACHMENT_ID = "
                          "CURRENT_CONNECTION").toString().startsWith("TCP"));
    EXPECT_EQ(w.consoleAddressLabel->text(), QString("6"));
    // The port-opening error is the only message expected, so the database opened without a word.
    EXPECT_EQ(capture.messages, QStringList{"Ошибка открытия порта"});
    w.finish();
    EXPECT_FALSE(db.isOpen());
    // Closing leaves no local database behind.
    EXPECT_FALSE(QFileInfo::exists(home.data("Zire.gdb")));
}

TEST(DatabaseKey, AServerThatDoesNotAnswerIsNamedInTheDatabaseMessage)
{
    StartupHome home([] { add_current_console(6, "COM9", 5, 0); });
    skip_first_start_dialogs(home);
    // Port 1 refuses at once; the local file is there and must not be taken instead.
    const QString server = "127.0.0.1/1:/srv/zire/Zire.gdb";
    write_ini({{"Database", server}});

    ui::Capture capture;
    MainWindow w;
    w.start();
    ASSERT_EQ(capture.messages.size(), 1);
    // The message must begin with the server name and a newline, wrapped by db_problem_message.
    EXPECT_TRUE(capture.messages[0].startsWith(db_problem_message(server + "\n")))
        << capture.messages[0].toStdString();
    EXPECT_GT(capture.messages[0].size(), db_problem_message(server + "\n").size()); // the driver's text follows
    EXPECT_FALSE(Database::current().isOpen());
    // Prot.txt is decoded from Windows-1251. Its last line must be the load-time open error, which
    // names the file Zire.gdb rather than the server string.
    EXPECT_TRUE(from_cp1251(read_file(home.data("Prot.txt"))).endsWith("Ошибка открытия БД Zire.gdb при загрузке.\n"));
    w.finish();
}

TEST(DatabaseKey, TasksAreSavedAgainAfterTheServerRestartsOrComesBack)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh starts one)";
    // Sets the NUMTTN counter to 41, so the saved tasks are numbered 41, 42 and 43 in turn.
    StartupHome home([] {
        add_current_console(6, "COM9", 5, 0);
        Database::current().exec("delete from NUMTTN");
        Database::current().exec("insert into NUMTTN values(41)");
    });
    skip_first_start_dialogs(home);
    // The relay sits between the application and the server, so the test can cut a connection or
    // hold the server unreachable.
    ServerRelay relay;
    // serve_database gives the path the server opens. connection_string wraps it in an address
    // that goes through the relay.
    const QString served = serve_database(home, home.data("Zire.gdb"));
    write_ini({{"Database", relay.connection_string(served)},
               {"DbPassword", qEnvironmentVariable("ZIRE_DB_PASSWORD", "quietfrog")}});

    ui::Capture capture;
    MainWindow w;
    w.start();
    ASSERT_TRUE(Database::current().isOpen()) << capture.messages.join("|").toStdString();
    // Drops start-up messages, so the checks below see only what the saves say.
    capture.messages.clear();
    // Opens the simplified task window, types the count into Edit1 and saves from inside the modal
    // run.
    const auto save_simplified_task = [&](const QString &count) {
        tasks::SimplifiedTaskWindow *s = tasks::simplified_task_window();
        run(capture, s, [&](QDialog &d) {
            child<QLineEdit>(d, "Edit1")->setText(count);
            s->saveTask();
        });
    };
    const QString saved = "Задание сохранено";
    // Lists each task as number|KOL_TC|rows in TTN_TC. For example "41|2|2" is task 41, declared
    // with 2 cars and stored with 2.
    const QString tasks = "select NUMTTN,KOL_TC,(select count(*) from TTN_TC c where c.NUMTTN=t.NUMTTN) from TTN t "
                          "order by NUMTTN";

    // The server's guardian starts it again at once.
    save_simplified_task("2");
    relay.cut();
    // The cut falls between the two saves. The second save must still succeed with only the usual
    // message.
    save_simplified_task("3");
    EXPECT_EQ(capture.messages, (QStringList{saved, saved}));
    EXPECT_EQ(dump(tasks), (QStringList{"41|2|2", "42|3|3"}));

    // The server stays down a while: today's message, once for the number
    // the window shows on opening and once for the save, and the window
    // stays open for another try.
    capture.messages.clear();
    relay.go_down();
    save_simplified_task("4");
    // While the relay is down, the save fails and yields exactly two messages.
    ASSERT_EQ(capture.messages.size(), 2) << capture.messages.join("|").toStdString();
    for (const QString &m : capture.messages)
        EXPECT_TRUE(m.startsWith(db_problem_message("Error opening database\nUnable to complete network request to host "
                                                    "\"127.0.0.1\".")))
            << m.toStdString();
    relay.come_back();
    save_simplified_task("4");
    // mid(2) skips the two failure messages. The retry after come_back gives one success.
    EXPECT_EQ(capture.messages.mid(2), QStringList{saved});
    // The failed attempt stored no task and took no number, so the retry gets 43 straight after
    // 42.
    EXPECT_EQ(dump(tasks), (QStringList{"41|2|2", "42|3|3", "43|4|4"}));

    const QString name = relay.connection_string(served);
    QStringList said;
    // Keeps the Prot.txt lines that name this connection. mid(20) drops each line's first 20
    // characters, so only the message text is compared.
    for (const QString &line : from_cp1251(read_file(home.data("Prot.txt"))).split('\n'))
        if (line.contains(" БД " + name))
            said << line.mid(20);
    // One lost/restored pair for the cut and one for the go_down/come_back stretch, in that order.
    EXPECT_EQ(said, (QStringList{"Потеряно соединение с БД " + name + ".", "Соединение с БД " + name + " восстановлено.",
                                 "Потеряно соединение с БД " + name + ".",
                                 "Соединение с БД " + name + " восстановлено."}));
    w.finish();
}

// The entry window's typed cars live in a temporary table that dies with the
// connection: after a reconnect they are gone, and a save must not make a
// task of what is left.
TEST(DatabaseKey, CarsTypedBeforeAReconnectAreNeverSavedShortOfSome)
{
    if (!server_listening())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh starts one)";
    StartupHome home([] {
        add_current_console(6, "COM9", 5, 0);
        // Reference data fills the supplier, type and product lists that fill() picks from. The
        // counter makes the first new task 41.
        seed_reference_data();
        set_counter(41);
    });
    skip_first_start_dialogs(home);
    ServerRelay relay;
    const QString served = serve_database(home, home.data("Zire.gdb"));
    write_ini({{"Database", relay.connection_string(served)},
               {"DbPassword", qEnvironmentVariable("ZIRE_DB_PASSWORD", "quietfrog")}});

    ui::Capture capture;
    MainWindow w;
    w.start();
    ASSERT_TRUE(Database::current().isOpen()) << capture.messages.join("|").toStdString();
    capture.messages.clear();

    tasks::TaskEntryWindow *e = tasks::task_entry_window();
    // Sets supplier and waybill only while they are empty, so later calls keep the first ones.
    // Each call picks type row 1 and product row 0 for the car number given.
    const auto fill = [e](const QString &number) {
        if (e->supplierCombo->currentIndex() < 0)
            e->supplierCombo->setCurrentIndex(0);
        if (e->waybillEdit->text().isEmpty())
            e->waybillEdit->setText("Н-1");
        e->tankCarEdit->setText(number);
        e->typeList->setCurrentRow(1);
        e->pickType();
        e->productList->setCurrentRow(0);
        e->pickProduct();
    };
    // Shows the window's position as "record/count", e.g. "1/1" for a single record.
    const auto counters = [e] { return e->recordNumberLabel->text() + "/" + e->recordCountLabel->text(); };
    const QString cars = "select NUMTTN,NUMZ,NUM_TC from TTN_TC order by NUMTTN,NUMZ";
    const QString saved = "Задание сохранено";
    const QString lost_new = "Соединение с БД прерывалось, набранные цистерны задания утеряны.\n"
                             "Задание не сохранено, введите цистерны заново.";
    const QString lost_edit = "Соединение с БД прерывалось, изменения задания утеряны.\n"
                              "Задание не сохранено, оно показано таким, каким было сохранено.";

    // A new task: two cars stored, a third on screen, then the server restarts.
    e->prepareNewTask("Иванов И.И.");
    run(capture, e, [&](QDialog &) {
        // Leaves cars 1 and 2 stored as records and car 3 only on screen when the connection is
        // cut.
        fill("1");
        e->nextRecord();
        fill("2");
        e->nextRecord();
        fill("3");
        relay.cut();
        // Answers yes to the question about saving the record on screen.
        capture.answer(true); // "Сохранять текущую запись?"
        // The save finds the typed cars gone. It shows lost_new, resets the window to one empty
        // record and stores nothing.
        e->saveTask();
        EXPECT_EQ(capture.messages, QStringList{lost_new});
        EXPECT_EQ(counters(), "1/1");
        EXPECT_EQ(e->tankCarEdit->text(), "");
        EXPECT_EQ(dump(cars), QStringList{});
        fill("4");
        capture.answer(true);
        e->saveTask();
    });
    EXPECT_EQ(capture.messages, (QStringList{lost_new, saved}));
    // The only car left is the one typed after the reconnect, stored under task 41 as "00000004".
    EXPECT_EQ(dump(cars), QStringList{"41|1|00000004"});

    // Editing it: a car added, the server restarts, the save keeps the task
    // as it was stored and shows it so.
    capture.messages.clear();
    // Loads stored task 41 before the window enters editing mode for it.
    tasks::load_task_for_editing(41);
    e->prepareEditing(41, "Иванов И.И.");
    run(capture, e, [&](QDialog &) {
        e->nextRecord();
        fill("5");
        e->nextRecord();
        relay.cut();
        // The save after the cut shows lost_edit and puts the window back to the stored task: one
        // record, car 00000004.
        e->saveTask();
        EXPECT_EQ(capture.messages, QStringList{lost_edit});
        EXPECT_EQ(counters(), "1/1");
        EXPECT_EQ(e->tankCarEdit->text(), "00000004");
        capture.answer(true);
        // Saving the restored task stores it unchanged. The checks below find one car and KOL_TC
        // 1.
        e->saveTask();
    });
    EXPECT_EQ(capture.messages, (QStringList{lost_edit, saved}));
    EXPECT_EQ(dump(cars), QStringList{"41|1|00000004"});
    EXPECT_EQ(dump("select NUMTTN,KOL_TC,PRIZN from TTN"), QStringList{"41|1|0"});
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("|").toStdString();
    w.finish();
}
