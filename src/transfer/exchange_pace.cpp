// The pace of a write or a reading of a task.
#include "exchange_pace.h"

#include <algorithm>

namespace zire::transfer {

void ExchangePace::start(int done, int total, qint64 now_ms)
{
    // A negative total counts as 0. Done is clamped into 0..total, and first_done_ marks where
    // this run began, so earlier records do not count toward the pace.
    total_ = std::max(total, 0);
    done_ = first_done_ = std::clamp(done, 0, total_);
    started_ms_ = last_ms_ = now_ms;
}

void ExchangePace::advance(int done, qint64 now_ms)
{
    // Done never moves backwards or past the total.
    done_ = std::clamp(done, done_, total_);
    last_ms_ = now_ms;
}

std::optional<qint64> ExchangePace::msLeft() const
{
    const int done_now = done_ - first_done_;
    if (done_now <= 0)
        return std::nullopt;
    // Time per record of this run, multiplied by the records left. For example, 2 records done in
    // 4000 ms with 3 left gives 6000 ms.
    return (last_ms_ - started_ms_) * (total_ - done_) / done_now;
}

QString ExchangePace::text() const
{
    QString t = done_word_ + QStringLiteral(" %1 из %2").arg(done_).arg(total_);
    if (const std::optional<qint64> ms = msLeft()) {
        // Seconds are rounded up: 6000 ms gives "0:06" and 6001 ms gives "0:07".
        const qint64 s = (*ms + 999) / 1000;
        t += QStringLiteral(", осталось %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    return t;
}

} // namespace zire::transfer
