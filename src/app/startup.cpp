// Start-up: single copy, settings, database, current console, counter, port.
#include "startup.h"

#include "console_maintenance.h"
#include "consoles_store.h"
#include "dipsticks_store.h"
#include "task_counter.h"
#include "exchange.h"
#include "inifile.h"
#include "main_window.h"
#include "messages.h"
#include "oplog.h"
#include "paths.h"
#include "startup_files.h"
#include "state.h"
#include "stop_signals.h"
#include "upgrade.h"
#include "upgrade_window.h"
#include "windows_api.h"

#include <QDate>
#include <QDir>
#include <QLocale>

namespace zire {

namespace startup {

std::unique_ptr<QLockFile> acquireSingleCopy()
{
    auto lock = std::make_unique<QLockFile>(data_file(QStringLiteral("zire.lock")));
    // A lock left by a crashed copy is taken over: QLockFile checks the pid.
    lock->setStaleLockTime(0);
    if (lock->tryLock(10))
        return lock;
    return nullptr;
}

void prepareWindow(MainWindow &window)
{
    QLocale::setDefault(QLocale::c());
    window.setWindowTitle(main_window_caption);
    settings.working_folder = QDir::currentPath();
    if (!settings.working_folder.endsWith(QLatin1Char('/')))
        settings.working_folder += QLatin1Char('/');
    window.consoleAddressLabel->clear();
    window.dipstickNumberLabel->clear();
    window.consoleVersionLabel->clear();
}

DatabaseSettings readIniFile(MainWindow &window)
{
    IniFile ini(ini_path());
    ini.load();
    window.selectSkin(ini.value(ini_section, QStringLiteral("SkinName"), QStringLiteral("Acryl (internal)")));
    settings.date_error_flag = ini.intValue(ini_section, QStringLiteral("ErrDate"), 0);
    settings.builtin_password = ini.value(ini_section, QStringLiteral("Password"), QStringLiteral("PRIMUL"));
    return DatabaseSettings{
        ini.value(ini_section, QStringLiteral("Database")),
        DbCredentials{ini.value(ini_section, QStringLiteral("DbUser"), QStringLiteral("SYSDBA")),
                      ini.value(ini_section, QStringLiteral("DbPassword"), QStringLiteral("quietfrog"))}};
}

void startLogAndReadSettings(MainWindow &window)
{
    rotate_log(QDate::currentDate());
    write_log(QStringLiteral("RudUvi.Начало работы.\n"));
    load_password_file();
    load_timer_file();
    window.exchangeTimer->setInterval(settings.main_interval);
    load_checksum_file();
}

void openDatabase(const DatabaseSettings &database)
{
    if (database.server.isEmpty()) {
        open_with_server_fallback(Database::current(), data_file(QStringLiteral("Zire.gdb")), database.credentials);
    } else {
        try {
            Database::current().open(database.server, database.credentials);
        } catch (const DbError &e) {
            // The driver may name the host only; the administrator needs the whole string.
            throw DbError(database.server + QLatin1Char('\n') + e.text());
        }
    }
    // The embedded engine has put its own handlers in place of ours.
    StopSignals::install();
}

void prepareDatabaseAndSettings(MainWindow *window)
{
    load_resume_files();
    std::unique_ptr<UpgradeWindow> upgrade_window;
    run_schema_upgrade(Database::current(), [&](const QString &statement) {
        if (!upgrade_window)
            upgrade_window = std::make_unique<UpgradeWindow>(window);
        upgrade_window->showStep(statement);
    });
    upgrade_window.reset();
    if (!load_trace_file())
        show_trace_dialog();
    if (!load_export_file())
        show_export_settings();
}

void loadCurrentConsole(MainWindow &window)
{
    state.link.console.port.clear();
    state.link.console.address = 0;
    if (const std::optional<Console> console = current_console()) {
        state.link.console = *console;
        write_log(QStringLiteral("Адрес ПУ- %1.\n").arg(state.link.console.address));
        window.showLinkConsole();
    } else {
        state.quit_requested = false;
        show_console_settings(true);
        if (state.quit_requested) {
            window.requestEnd();
            return;
        }
        window.showLinkConsole();
    }

    if (const std::optional<Dipstick> dipstick = current_dipstick(state.link.console.key)) {
        state.link.dipstick = *dipstick;
        window.showLinkDipstick();
        write_log(QStringLiteral("Номер метршт.- %1.\n").arg(dipstick->number));
        write_log(QStringLiteral("Версия ПУ- %1.\n").arg(dipstick->version));
        state.chosen.dipstick = *dipstick;
    } else {
        show_dipstick_settings(true, state.link.console.key, state.link.console.address);
        // The window only names the chosen dipstick; without taking it over
        // the link would go on with none (number 0, the hidden key-0 row).
        if (state.chosen.dipstick.key != 0)
            state.link.dipstick = state.chosen.dipstick;
        window.showLinkDipstick();
    }
}

void setTaskCounter()
{
    settings.next_task_number = 0;
    settings.next_task_number = load_task_counter();
}

void openPortAndCheckLink(MainWindow &window)
{
    if (open_port(state.link.console.port)) {
        window.maintenance().startLinkCheck();
    } else {
        window.exchangeTimer->stop();
        ui::show_message(QStringLiteral("Ошибка открытия порта"));
        write_log(QStringLiteral("Ошибка открытия порта.\n"));
    }
}

} // namespace startup

void run_startup(MainWindow &window)
{
    using namespace startup;
    // The program takes the lock before it shows the window; a window shown
    // without it takes it here.
    if (!window.holdsSingleCopyLock()) {
        std::unique_ptr<QLockFile> lock = acquireSingleCopy();
        if (!lock) {
            window.requestEnd();
            return;
        }
        window.holdSingleCopyLock(std::move(lock));
    }
    prepareWindow(window);
    const DatabaseSettings database = readIniFile(window);
    startLogAndReadSettings(window);
    try {
        openDatabase(database);
        prepareDatabaseAndSettings(&window);
        loadCurrentConsole(window);
        if (window.endRequested())
            return;
        setTaskCounter();
        openPortAndCheckLink(window);
    } catch (const SchemaOutOfDate &e) {
        // Nothing was changed; working on an old schema would fail halfway
        // through some later window, so the program does not start at all.
        ui::show_message(schema_out_of_date_message(e.user(), Database::current().databaseName()));
        write_log(QStringLiteral("БД Zire.gdb требует обновления структуры, у пользователя нет прав на него.\n"));
        Database::current().close();
        window.requestEnd();
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
        write_log(QStringLiteral("Ошибка открытия БД Zire.gdb при загрузке.\n"));
    }
}

QString schema_out_of_date_message(const QString &user, const QString &database)
{
    return QStringLiteral("Структура БД Zire.gdb устарела, а пользователь %1 не может её обновить.\n"
                          "Администратор сервера должен выполнить:\n"
                          "zire-setup --database %2 --upgrade\n"
                          "Программа будет закрыта.")
        .arg(user, database);
}

} // namespace zire
