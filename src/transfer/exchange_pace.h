// Records of a task done and the time the rest takes, as the write and the
// reading show it under their status lines.
#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zire::transfer {

class ExchangePace {
public:
    // `done_word` opens the text: "Записано" for the write, "Прочитано" for the reading.
    explicit ExchangePace(QString done_word) : done_word_(std::move(done_word)) {}

    // A run over `total` records that starts with `done` already done.
    void start(int done, int total, qint64 now_ms);
    // One record more is done; or `done` records in all.
    void recordDone(qint64 now_ms) { advance(done_ + 1, now_ms); }
    void advance(int done, qint64 now_ms);
    int done() const { return done_; }
    int total() const { return total_; }
    // Milliseconds left at the pace of this run; nothing before its first record.
    std::optional<qint64> msLeft() const;
    // "Записано 3 из 5, осталось 0:04"; without the time before the run's first record.
    QString text() const;

private:
    QString done_word_;
    int done_ = 0, total_ = 0, first_done_ = 0;
    qint64 started_ms_ = 0, last_ms_ = 0;
};

} // namespace zire::transfer
