// Console maintenance from the main window, end to end with the simulator.
#include "app_fixture.h"
#include "password_dialog.h"
#include "console_parameters_window.h"
#include "consoles_window.h"
#include "dipsticks_window.h"
#include "exchange.h"
#include "protocol.h"
#include "text1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::test;

namespace {

// Main window started against the simulator on COM1, link check answered.
struct Started {
    StartupHome home{[] { add_current_console(1, "COM1", 321, 0, 2); }};
    std::unique_ptr<ConsoleSim> sim;
    ui::Capture capture;
    MainWindow w;

    explicit Started(const QStringList &sim_args = {})
    {
        write_file(home.data("VP.dat"), pack_int32({1}));
        write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
        sim = std::make_unique<ConsoleSim>(sim_args);
        w.start();
        run_exchange(w);
        capture.messages.clear();
    }
    ~Started() { w.finish(); }
    QString log() const { return from_cp1251(read_file(home.data("Prot.txt"))); }
};

} // namespace

struct Reaction {
    const char *mode;       // simulator command before the exchange
    const char *message;    // expected message box text
};

TEST(Maintenance, ClockLoadClearsTheDateErrorFlag)
{
    Started s;
    ASSERT_TRUE(s.sim->ready());
    settings.date_error_flag = 1;
    s.w.maintenance().setClock();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Дата и время загружены"});
    EXPECT_EQ(settings.date_error_flag, 0);
    const QString state = s.sim->state();
    const QString today = QDate::currentDate().toString("dd.MM.yy");
    EXPECT_TRUE(state.contains(today)) << state.toStdString();
}

TEST(Maintenance, ClockRefusalsByStatus)
{
    const Reaction cases[] = {
        {"mode wrong", "Проверьте пульт!Выставлен неверный режим  !"},
        {"mode bad-format", "Неверный формат посылки!"},
        {"fault drop 1", "Ошибка загрузки даты и времени"},
    };
    for (const Reaction &c : cases) {
        Started s;
        s.sim->command(c.mode);
        settings.date_error_flag = 1;
        s.w.maintenance().setClock();
        ASSERT_TRUE(run_exchange(s.w)) << c.mode;
        EXPECT_EQ(s.capture.messages, QStringList{c.message}) << c.mode;
        EXPECT_EQ(settings.date_error_flag, 1) << c.mode;
    }
}

TEST(Maintenance, LinkCheckWithoutAnswerAndWithClosedPort)
{
    Started s;
    s.sim->command("fault drop 1");
    s.w.maintenance().checkLink();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Нет связи"});
    EXPECT_TRUE(s.log().endsWith(" Нет связи.\n"));
    const QString trace = QString::fromLatin1(read_file(s.home.data("protPO.txt")));
    EXPECT_TRUE(trace.endsWith("TIMEOUT\n")) << trace.toStdString();

    exchange_driver().close_port();
    s.capture.messages.clear();
    s.w.maintenance().checkLink();
    EXPECT_EQ(s.capture.messages, QStringList{"Не открыт порт!"});
    EXPECT_FALSE(s.w.exchangeTimer->isActive());
    // Reading parameters does not test the port: it fails at its first step.
    s.capture.messages.clear();
    s.w.maintenance().readParameters();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Ошибка чтения параметров"});
}

TEST(Maintenance, WriteThenReadParametersShowsThemInTheParametersWindow)
{
    Started s;
    s.w.maintenance().writeParameters();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Параметры записаны!"});
    EXPECT_TRUE(s.log().endsWith(" Параметры метрштока записаны.\n"));

    QStringList shown;
    s.capture.script("TF_retpar", [&shown](QDialog &d) {
        for (const char *name : {"Label2", "Label3", "Label5", "Label7"})
            shown << d.findChild<QLabel *>(name)->text();
        static_cast<ConsoleParametersWindow &>(d).leave();
    });
    s.capture.messages.clear();
    state.link.dipstick.number = 5; // the reply names the dipstick the console works with
    s.w.maintenance().readParameters();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_TRUE(s.capture.messages.isEmpty()) << s.capture.messages.join("|").toStdString();
    EXPECT_EQ(shown, (QStringList{"321", "2", "3", "0"}));
    EXPECT_EQ(state.link.dipstick.number, 321);
    EXPECT_TRUE(s.capture.unexpected.isEmpty());
}

TEST(Maintenance, WriteParametersRefusedStillMakesTheChosenDipstickCurrent)
{
    Started s;
    s.sim->command("mode wrong");
    state.chosen.dipstick = Dipstick{.key = 5, .number = 99, .version = 1};
    s.w.maintenance().writeParameters();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Внимание!Выставлен неверный режим пульта! Для смены параметров используйте пункт меню : Пульт->Запись параметров."});
    EXPECT_TRUE(s.log().endsWith(" Выставлен неверный режим.\n"));
    EXPECT_EQ(state.link.dipstick.key, 5);
    EXPECT_EQ(s.w.dipstickNumberLabel->text(), QString("99"));
    EXPECT_EQ(s.w.consoleVersionLabel->text(), QString("1(без плотномера)"));
}

namespace {

// Password, then the dipsticks window: a new current dipstick is added.
void script_new_dipstick(ui::Capture &capture, const QString &number)
{
    capture.script("TF_parol", [](QDialog &d) {
        auto &p = static_cast<dialogs::PasswordDialog &>(d);
        p.passwordEdit->setText("PRIMUL");
        p.passwordKey(Qt::Key_Return);
    });
    capture.script("TF_ustMSH1", [number](QDialog &d) {
        auto &m = static_cast<refdata::DipsticksWindow &>(d);
        EXPECT_TRUE(m.editMode());
        // channel 4, power 1, without density meter
        add_current_dipstick_and_exit(m, number, 3, 1, 1);
    });
}

} // namespace

TEST(Maintenance, DipstickEditingRefusedLoadUpdatesLabelsAndLeavesTheConsole)
{
    Started s;
    settings.current_password = "PRIMUL";
    const QString before = s.sim->state();
    script_new_dipstick(s.capture, "777");
    s.capture.answer(false);
    s.w.maintenance().editLinkConsoleDipsticks();
    EXPECT_EQ(s.capture.questions, QStringList{"Загрузить данные метроштока в пульт?"});
    EXPECT_EQ(s.w.dipstickNumberLabel->text(), QString("777"));
    EXPECT_EQ(s.w.consoleVersionLabel->text(), QString("1(без плотномера)"));
    EXPECT_TRUE(s.log().contains(" При смене номера метршт. отказ от загрузки новых данных в пульт.\n"));
    EXPECT_FALSE(s.w.exchangeTimer->isActive());
    EXPECT_EQ(s.sim->state(), before);
    EXPECT_TRUE(s.capture.unexpected.isEmpty()) << s.capture.unexpected.join(", ").toStdString();
}

TEST(Maintenance, DipstickEditingAcceptedLoadWritesTheParametersIntoTheConsole)
{
    Started s;
    settings.current_password = "PRIMUL";
    script_new_dipstick(s.capture, "777");
    s.capture.answer(true);
    s.w.maintenance().editLinkConsoleDipsticks();
    EXPECT_TRUE(s.log().contains(" При смене номера метршт. загрузка новых данных в пульт.\n"));
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Параметры записаны!"});
    EXPECT_EQ(s.w.dipstickNumberLabel->text(), QString("777"));
    // What the console holds now: read it back through the link.
    QStringList shown;
    s.capture.script("TF_retpar", [&shown](QDialog &d) {
        for (const char *name : {"Label2", "Label3", "Label5", "Label7"})
            shown << d.findChild<QLabel *>(name)->text();
        d.accept();
    });
    s.w.maintenance().readParameters();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(shown, (QStringList{"777", "4", "1", "1"}));
    EXPECT_TRUE(s.capture.unexpected.isEmpty()) << s.capture.unexpected.join(", ").toStdString();
}

TEST(Maintenance, ConsoleEditingMakesAnotherConsoleCurrentAndReopensItsPort)
{
    Started s;
    settings.current_password = "PRIMUL";
    ConsoleSim second({"--address", "2"}, "COM2");
    ASSERT_TRUE(second.ready());
    s.capture.script("TF_parol", [](QDialog &d) {
        auto &p = static_cast<dialogs::PasswordDialog &>(d);
        p.passwordEdit->setText("PRIMUL");
        p.passwordKey(Qt::Key_Return);
    });
    s.capture.script("TF_ustMSH", [&s](QDialog &d) {
        auto &w = static_cast<refdata::ConsolesWindow &>(d);
        w.portCombo->setCurrentIndex(w.portCombo->findText("COM2"));
        w.addressEdit->setText("2");
        w.powerCombo->setCurrentIndex(1);
        w.currentBox->setChecked(true);
        w.addButton->click();
        s.capture.script("TF_ustMSH1", [](QDialog &d) {
            add_current_dipstick_and_exit(static_cast<refdata::DipsticksWindow &>(d), "888");
        });
        w.dipsticksButton->click();
        w.exitButton->click();
    });
    s.capture.answer(false); // keep the console's parameters
    s.w.maintenance().editConsoles();
    EXPECT_EQ(s.capture.questions, QStringList{"Загрузить данные метроштока в пульт?"});
    EXPECT_EQ(s.w.consoleAddressLabel->text(), QString("2"));
    EXPECT_EQ(s.w.dipstickNumberLabel->text(), QString("888"));
    EXPECT_EQ(state.link.console.port, QString("COM2"));
    EXPECT_EQ(state.link.console.power, 1);

    // The first console falls silent: only the second one's line can answer.
    s.sim->command("fault drop 5");
    s.capture.messages.clear();
    s.w.maintenance().checkLink();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Связь установлена!"});
    const QString trace = QString::fromLatin1(read_file(s.home.data("protPO.txt")));
    EXPECT_TRUE(trace.contains("OUT: 55 56 07 01 00 0d \n")) << trace.toStdString();
    EXPECT_TRUE(s.capture.unexpected.isEmpty()) << s.capture.unexpected.join(", ").toStdString();
}

TEST(Maintenance, TheRunnerLeavesARequestQueuedByAnotherWindowAlone)
{
    Started s;
    s.w.maintenance().checkLink();
    ASSERT_TRUE(s.w.exchangeTimer->isActive());
    request_task_attributes(); // another window takes the line over before the runner ticks
    EXPECT_TRUE(wait_until([&] { return !s.w.exchangeTimer->isActive(); }, 3000));
    EXPECT_EQ(exchange_status().State, 1) << "the runner must not step the other window's request";
    EXPECT_TRUE(s.capture.messages.isEmpty());

    // The other window's own ticks run it to its end and get its answer.
    for (int tick = 0; tick < 10 && exchange_status().State != 3; ++tick) {
        const int r = exchange_step();
        wait_until([] { return false; }, r == 1 ? settings.poll_delay : settings.main_interval);
    }
    EXPECT_EQ(exchange_status().State, 3);
    EXPECT_EQ(exchange_status().Err, 0);
    EXPECT_EQ(exchange_status().Command, 0x43);
}

namespace {

// Its row is then gone (another PC deleted it): nothing is there to load.
void delete_dipstick_777() { Database::current().exec("delete from MSHTOK where N_MS=777"); }

// After the password, the dipsticks window adds dipstick 777 as current and
// closes; with `then_delete` its row goes right after.
void script_new_dipstick_777(ui::Capture &capture, bool then_delete)
{
    capture.script("TF_parol", [](QDialog &d) {
        auto &p = static_cast<dialogs::PasswordDialog &>(d);
        p.passwordEdit->setText("PRIMUL");
        p.passwordKey(Qt::Key_Return);
    });
    capture.script("TF_ustMSH1", [then_delete](QDialog &d) {
        add_current_dipstick_and_exit(static_cast<refdata::DipsticksWindow &>(d), "777");
        if (then_delete)
            delete_dipstick_777();
    });
}

} // namespace

// One behaviour wherever the dipstick to load has no row: the message, no
// request, and no log line that claims a load.
TEST(Maintenance, ADipstickWithoutARowIsReportedAndNothingIsLoaded)
{
    const struct {
        const char *what;
        std::function<void(Started &)> run;
    } cases[] = {
        {"write parameters", [](Started &s) {
             state.link.dipstick.key = 99;
             s.w.maintenance().writeParameters();
         }},
        {"dipstick editing, Yes", [](Started &s) {
             script_new_dipstick_777(s.capture, true);
             s.capture.answer(true);
             s.w.maintenance().editLinkConsoleDipsticks();
         }},
        {"console editing, Yes", [](Started &s) {
             script_new_dipstick_777(s.capture, false);
             // The consoles window opens the dipsticks of the current console;
             // the row goes once the consoles window has closed.
             s.capture.script("TF_ustMSH", [](QDialog &d) {
                 auto &w = static_cast<refdata::ConsolesWindow &>(d);
                 w.dipsticksButton->click();
                 w.exitButton->click();
                 delete_dipstick_777();
             });
             s.capture.answer(true);
             s.w.maintenance().editConsoles();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Started s;
        settings.current_password = "PRIMUL";
        c.run(s);
        EXPECT_EQ(s.capture.messages, QStringList{"Нет данных текущего метрoштока!"});
        EXPECT_FALSE(s.log().contains("загрузка новых данных")) << s.log().toStdString();
        EXPECT_FALSE(s.w.exchangeTimer->isActive());
        EXPECT_TRUE(s.capture.unexpected.isEmpty()) << s.capture.unexpected.join(", ").toStdString();
    }
}

TEST(Maintenance, ALinkCheckOfAPulledCableSaysNoLinkAndFindsTheConsoleOnceItIsBack)
{
    Started s;
    ASSERT_TRUE(s.sim->unplug(2));
    s.w.maintenance().checkLink();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Нет связи"});
    ASSERT_TRUE(wait_until([&] { return s.sim->plugged(); }));
    s.capture.messages.clear();
    s.w.maintenance().checkLink();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Связь установлена!"});
    QStringList lines = s.log().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    lines = lines.mid(lines.size() - 3);
    EXPECT_EQ(lines[0].mid(20), "Потеряна связь с портом COM1.");
    EXPECT_EQ(lines[1].mid(20), "Нет связи.");
    EXPECT_EQ(lines[2].mid(20), "Связь с портом COM1 восстановлена.");
}

TEST(Maintenance, APortThatWouldNotOpenAtStartIsOpenedByTheNextLinkCheck)
{
    StartupHome home{[] { add_current_console(1, "COM1", 321, 0, 2); }};
    ui::Capture capture;
    MainWindow w;
    w.start();
    EXPECT_EQ(capture.messages, QStringList{"Ошибка открытия порта"});
    ConsoleSim sim;
    ASSERT_TRUE(sim.ready()) << sim.error();
    capture.messages.clear();
    w.maintenance().checkLink();
    ASSERT_TRUE(run_exchange(w));
    EXPECT_EQ(capture.messages, QStringList{"Связь установлена!"});
    EXPECT_TRUE(from_cp1251(read_file(home.data("Prot.txt"))).endsWith(" Связь с портом COM1 восстановлена.\n"));
    w.finish();
}

TEST(Maintenance, ParametersAndClockTheConsoleConfirmedAreJournalledOnItsNumber)
{
    Started s;
    s.w.maintenance().writeParameters();
    ASSERT_TRUE(run_exchange(s.w));
    EXPECT_EQ(s.capture.messages, QStringList{"Параметры записаны!"});
    // Before: what Zire knew the console held; after: what it wrote.
    EXPECT_EQ(stored_journal_events(), QStringList{"CONSOLE_PARAMETERS|CONSOLE|<null>|<null>|1|<null>|N_MS=321\nVERSPO=0|"
                                            "N_KANAL=2\nN_MS=321\nPOWER=3\nVERSPO=0"});

    const QDateTime before = QDateTime::currentDateTime();
    s.w.maintenance().setClock();
    ASSERT_TRUE(run_exchange(s.w));
    const QDateTime after = QDateTime::currentDateTime();
    const QStringList events = stored_journal_events();
    ASSERT_EQ(events.size(), 2);
    const QString head = "CONSOLE_CLOCK|CONSOLE|<null>|<null>|1|<null>|<null>|CLOCK=";
    EXPECT_TRUE(events[1] == head + before.toString("dd.MM.yyyy hh:mm")
                || events[1] == head + after.toString("dd.MM.yyyy hh:mm"))
        << events[1].toStdString();
}

TEST(Maintenance, AWriteTheConsoleRefusedOrNeverAnsweredIsNotJournalled)
{
    struct Case {
        const char *mode;
        bool clock;
    };
    for (const Case c : {Case{"mode wrong", true}, Case{"fault drop 1", true}, Case{"mode bad-format", false},
                         Case{"fault drop 1", false}}) {
        SCOPED_TRACE(std::string(c.mode) + (c.clock ? " clock" : " parameters"));
        Started s;
        s.sim->command(c.mode);
        if (c.clock)
            s.w.maintenance().setClock();
        else
            s.w.maintenance().writeParameters();
        ASSERT_TRUE(run_exchange(s.w));
        EXPECT_EQ(s.capture.messages.size(), 1);
        EXPECT_TRUE(stored_journal_events().isEmpty()) << stored_journal_events().join(" / ").toStdString();
        // The next write the console takes is recorded, and only that one.
        s.sim->command("mode normal");
        if (c.clock)
            s.w.maintenance().setClock();
        else
            s.w.maintenance().writeParameters();
        ASSERT_TRUE(run_exchange(s.w));
        ASSERT_EQ(stored_journal_events().size(), 1);
        EXPECT_TRUE(stored_journal_events()[0].startsWith(c.clock ? "CONSOLE_CLOCK|" : "CONSOLE_PARAMETERS|"));
    }
}
