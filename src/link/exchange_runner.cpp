// The exchange runner: the caller contract of the driver, kept in one place.
#include "exchange_runner.h"

#include "exchange.h"
#include "state.h"
#include "tick_profile.h"

namespace zire {

QString failure_message(const ExchangeResult &result, const QString &otherwise)
{
    if (result.status_byte == status_wrong_mode)
        return QStringLiteral("Проверьте пульт!Выставлен неверный режим  !");
    if (result.status_byte == status_bad_format)
        return QStringLiteral("Неверный формат посылки!");
    return otherwise;
}

ExchangeRunner::ExchangeRunner(QTimer *timer, QObject *parent) : QObject(parent), timer_(timer)
{
    timer_->setSingleShot(false);
    connect(timer_, &QTimer::timeout, this, &ExchangeRunner::tick);
}

void ExchangeRunner::run(const std::function<void()> &queue_request)
{
    queue_request();
    own_request_ = queued_exchange_count();
    timer_->setInterval(settings.main_interval);
    // A frame that could not go out has finished already: the next tick hands it over.
    if (send_at_once_ && step())
        timer_->setInterval(0);
    timer_->start();
}

bool ExchangeRunner::step()
{
    if (exchange_step() == 1)
        timer_->setInterval(settings.poll_delay);
    else if (timer_->interval() == settings.poll_delay)
        timer_->setInterval(settings.main_interval);
    tick_profile::mark("line");
    return exchange_status().State == 3;
}

void ExchangeRunner::tick()
{
    timer_->stop();
    // Another window has queued its own request over ours: its runner drives
    // it and takes its result; stepping it here as well would halve its poll
    // delay and could steal its answer.
    if (queued_exchange_count() != own_request_)
        return;
    if (!step()) {
        timer_->start();
        return;
    }
    if (timer_->interval() == 0)
        timer_->setInterval(settings.main_interval);
    ExchangeStatus &status = exchange_status();
    status.State = 0;
    emit finished(ExchangeResult{status.Err, status.ErrPO, status.FrameCode, status.Command,
                                 last_replies()});
}

} // namespace zire
