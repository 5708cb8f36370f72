// The removal of the task from the console and its outcomes.
#include "console_removal.h"

#include "exchange.h"
#include "messages.h"
#include "oplog.h"

namespace zire::transfer {

// The runner drives each exchange on the given timer and hands every finished one to
// exchangeFinished.
ConsoleRemoval::ConsoleRemoval(QTimer *timer, std::function<void(const QString &)> show_status, QObject *parent)
    : QObject(parent), runner_(timer, this), show_status_(std::move(show_status))
{
    connect(&runner_, &ExchangeRunner::finished, this, &ConsoleRemoval::exchangeFinished);
}

void ConsoleRemoval::start()
{
    failures_ = 0;
    // The stored task-attributes reply is cleared, so no earlier reading's attributes remain after
    // a removal begins.
    last_replies().task = TaskAttributes{};
    show_status_(QStringLiteral("ЖДИТЕ! Идет загрузка атрибутов задания!"));
    write_log(QStringLiteral("Снятие задания с пульта!.recive_comm44(0,0,0).\n"));
    send();
}

void ConsoleRemoval::send()
{
    // Task attributes of all zeros form the request that clears the console's task.
    runner_.run([] { request_write_task_attributes(0, 0, 0); });
}

void ConsoleRemoval::stop() { runner_.timer()->stop(); }

void ConsoleRemoval::exchangeFinished(const ExchangeResult &result)
{
    // The order of message, status line and log entry differs by outcome.
    if (result.ok()) {
        failures_ = 0;
        show_status_(QString());
        ui::show_message(QStringLiteral("Задание снято!"));
        write_log(QStringLiteral("Задание снято.\n"));
    } else if (result.status_byte == status_wrong_mode) {
        ui::show_message(QStringLiteral("Проверьте пульт!Выставлен неверный режим  !"));
        show_status_(QString());
        write_log(QStringLiteral("Выставлен неверный режим при снятии задания с пульта.\n"));
    } else if (result.status_byte == status_bad_format) {
        write_log(QStringLiteral("Неверный формат посылки при снятии задания с пульта.\n"));
        ui::show_message(QStringLiteral("Неверный формат посылки!"));
        show_status_(QString());
    } else if (++failures_ < attempts) {
        send();
        // Nothing is emitted here because the removal is still under way.
        return;
    } else {
        show_status_(QString());
        ui::show_message(QStringLiteral("Ошибка при передаче данных!"));
        write_log(QStringLiteral("Ошибка при передаче данных при снятии задания с пульта.\n"));
    }
    // Every branch that gets here ends the removal once, after its message and log entry.
    emit ended();
}

} // namespace zire::transfer
