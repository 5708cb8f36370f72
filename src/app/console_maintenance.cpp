// Console maintenance: each operation queues one request on the window's
// runner and shows its result when the runner has finished it.
#include "console_maintenance.h"

#include "console_parameters_window.h"
#include "consoles_store.h"
#include "dipsticks_store.h"
#include "database.h"
#include "exchange.h"
#include "main_window.h"
#include "messages.h"
#include "oplog.h"
#include "outside_change.h"
#include "state.h"
#include "windows_api.h"

#include <QDateTime>

#include <utility>

namespace zire {

namespace {
const QString load_question = QStringLiteral("Загрузить данные метроштока в пульт?");

// An event on the link's console; the operator at the console is not known here.
JournalEvent console_event(const QString &kind)
{
    JournalEvent e;
    e.kind = kind;
    e.object = QStringLiteral("CONSOLE");
    e.object_key = QString::number(state.link.console.address);
    return e;
}
} // namespace

ConsoleMaintenance::ConsoleMaintenance(MainWindow &window, QTimer *timer)
    : window_(window), runner_(timer, this)
{
    connect(&runner_, &ExchangeRunner::finished, this, &ConsoleMaintenance::exchangeFinished);
}

void ConsoleMaintenance::startLinkCheck() { runner_.run(request_link_check); }

void ConsoleMaintenance::checkLink()
{
    // A port whose line went away is opened again by the check itself.
    if (!exchange_driver().holds_port()) {
        ui::show_message(QStringLiteral("Не открыт порт!"));
        return;
    }
    runner_.run(request_link_check);
}

void ConsoleMaintenance::readParameters() { runner_.run(request_console_parameters); }

void ConsoleMaintenance::setClock()
{
    // The console keeps minutes: that is what it is set to.
    const QDateTime now = QDateTime::currentDateTime();
    JournalEvent e = console_event(QStringLiteral("CONSOLE_CLOCK"));
    e.after.insert(QStringLiteral("CLOCK"), now.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    clockSent_ = std::move(e);
    runner_.run([&now] { request_set_clock(now); });
}

void ConsoleMaintenance::writeParameters()
{
    try {
        sendDipstickParameters(state.link.dipstick.key, state.link.dipstick.number, true);
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

bool ConsoleMaintenance::sendDipstickParameters(int dipstick_key, int dipstick_number, bool version_from_row)
{
    const std::optional<Dipstick> row = dipstick_by_key(dipstick_key);
    if (!row) {
        ui::show_message(QStringLiteral("Нет данных текущего метрoштока!"));
        return false;
    }
    const int version = version_from_row ? row->version : state.chosen.dipstick.version;
    // Before: what this program knows the console holds (its channel and power are never read back).
    JournalEvent e = console_event(QStringLiteral("CONSOLE_PARAMETERS"));
    e.before = {{QStringLiteral("N_MS"), QString::number(state.link.dipstick.number)},
                {QStringLiteral("VERSPO"), QString::number(state.link.dipstick.version)}};
    e.after = {{QStringLiteral("N_MS"), QString::number(dipstick_number)},
               {QStringLiteral("N_KANAL"), QString::number(row->channel)},
               {QStringLiteral("POWER"), QString::number(row->power)},
               {QStringLiteral("VERSPO"), QString::number(version)}};
    parametersSent_ = std::move(e);
    runner_.run([&] { request_write_parameters(dipstick_number, row->channel, row->power, version); });
    return true;
}

void ConsoleMaintenance::editConsoles()
{
    if (!password_passed())
        return;
    try {
        state.quit_requested = false;
        show_console_settings(true);
        if (state.quit_requested) {
            window_.requestEnd();
            window_.close();
            return;
        }
        if (const std::optional<int> power = current_console_power())
            state.link.console.power = *power;
        window_.showLinkConsole();

        close_port();
        if (!open_port(state.link.console.port))
            ui::show_message(QStringLiteral("Ошибка открытия порта"));

        const Console &chosen = state.chosen.console;
        const Console &link = state.link.console;
        if (chosen.key != link.key || chosen.address != link.address) {
            state.link.take_console(chosen);
            window_.showLinkConsole();
        }
        if (state.chosen.dipstick.key == state.link.dipstick.key)
            return;
        if (ui::ask_yes_no(load_question)) {
            sendDipstickParameters(state.chosen.dipstick.key, state.chosen.dipstick.number, false);
        } else {
            state.link.dipstick = state.chosen.dipstick;
            window_.showLinkDipstick();
        }
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

void ConsoleMaintenance::editLinkConsoleDipsticks()
{
    if (!password_passed())
        return;
    try {
        show_dipstick_settings(true, state.link.console.key, state.link.console.address);
        if (state.chosen.dipstick.key == state.link.dipstick.key)
            return;
        if (ui::ask_yes_no(load_question)) {
            // Logged only when the load is really under way.
            if (sendDipstickParameters(state.chosen.dipstick.key, state.chosen.dipstick.number, true))
                write_log(QStringLiteral("При смене номера метршт. загрузка новых данных в пульт.\n"));
        } else {
            write_log(QStringLiteral("При смене номера метршт. отказ от загрузки новых данных в пульт.\n"));
            state.link.dipstick = state.chosen.dipstick;
            window_.showLinkDipstick();
        }
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

void ConsoleMaintenance::exchangeFinished(const ExchangeResult &result)
{
    if (result.frame_code == frame_link_check) {
        linkChecked(result);
        return;
    }
    switch (result.command) {
    case 0x49: clockSet(result); break;
    case 0x40: parametersRead(result); break;
    case 0x41: parametersWritten(result); break;
    default:
        // The runner delivers only what this class queued: the four requests above.
        Q_ASSERT_X(false, "ConsoleMaintenance", "a result of a request it never queued");
        break;
    }
}

void ConsoleMaintenance::linkChecked(const ExchangeResult &result)
{
    if (result.ok()) {
        ui::show_message(QStringLiteral("Связь установлена!"));
        return;
    }
    ui::show_message(failure_message(result, QStringLiteral("Нет связи")));
    if (!result.refused())
        write_log(QStringLiteral("Нет связи.\n"));
}

void ConsoleMaintenance::clockSet(const ExchangeResult &result)
{
    if (result.ok()) {
        settings.date_error_flag = 0;
        if (clockSent_)
            dialogs::record_outside_change(*std::exchange(clockSent_, std::nullopt));
        ui::show_message(QStringLiteral("Дата и время загружены"));
        return;
    }
    clockSent_.reset();
    ui::show_message(failure_message(result, QStringLiteral("Ошибка загрузки даты и времени")));
    if (!result.refused())
        write_log(QStringLiteral("Ошибка загрузки даты и времени.\n"));
}

void ConsoleMaintenance::parametersRead(const ExchangeResult &result)
{
    // A decoded reply names the dipstick the console works with, whatever its status byte.
    if (result.err == 0)
        state.link.dipstick.number = result.replies.parameters.N_MS;
    if (result.ok()) {
        console_parameters_window()->fill(result.replies.parameters);
        console_parameters_window()->showModal();
    } else {
        ui::show_message(failure_message(result, QStringLiteral("Ошибка чтения параметров")));
    }
}

void ConsoleMaintenance::parametersWritten(const ExchangeResult &result)
{
    state.link.dipstick = state.chosen.dipstick;
    // Only a write the console confirmed changed its parameters.
    const std::optional<JournalEvent> sent = std::exchange(parametersSent_, std::nullopt);
    if (result.ok()) {
        if (sent)
            dialogs::record_outside_change(*sent);
        ui::show_message(QStringLiteral("Параметры записаны!"));
        write_log(QStringLiteral("Параметры метрштока записаны.\n"));
        window_.showLinkDipstick();
    } else if (result.status_byte == status_wrong_mode) {
        window_.showLinkDipstick();
        write_log(QStringLiteral("Выставлен неверный режим.\n"));
        ui::show_message(QStringLiteral("Внимание!Выставлен неверный режим пульта! Для смены параметров используйте пункт меню : Пульт->Запись параметров."));
    } else if (result.status_byte == status_bad_format) {
        window_.showLinkDipstick();
        write_log(QStringLiteral("Неверный формат посылки.\n"));
        ui::show_message(QStringLiteral("Внимание!Неверный формат посылки!  Для смены параметров используйте пункт меню : Пульт->Запись параметров."));
    } else {
        window_.showLinkDipstick();
        ui::show_message(QStringLiteral("Внимание!Ошибка записи параметров.Для смены параметров используйте пункт меню : Пульт->Запись параметров."));
        write_log(QStringLiteral("Ошибка записи параметров метрштока.\n"));
    }
}

} // namespace zire
