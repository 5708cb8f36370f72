// The ticks of a window's timers, each with the steps it spent its time on
// (the windows mark them through tick_profile), and the busy processes a
// bench may run beside itself to time them on a loaded machine.
#pragma once

#include "tick_profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <utility>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zire::bench {

struct Tick {
    qint64 ns = 0;
    QList<std::pair<const char *, qint64>> steps;
};

// Watches timers through an event filter: a tick is the whole handling of a
// timer event, its steps the marks made in it and the rest "window".
class TickLog : public QObject {
public:
    TickLog()
    {
        tick_profile::install([this](const char *step, qint64 ns) {
            if (in_tick_)
                current_.steps.append({step, ns});
        });
    }
    ~TickLog() override { tick_profile::install({}); }

    void watch(QObject *timer) { timer->installEventFilter(this); }
    void clear() { ticks.clear(); }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::Timer || in_tick_)
            return false;
        in_tick_ = true;
        current_ = {};
        QElapsedTimer t;
        t.start();
        tick_profile::restart();
        watched->event(e);
        current_.ns = t.nsecsElapsed();
        qint64 marked = 0;
        for (const auto &s : current_.steps)
            marked += s.second;
        if (current_.ns > marked)
            current_.steps.append({"window", current_.ns - marked});
        ticks.append(current_);
        in_tick_ = false;
        return true;
    }

    // "N ticks: median …, 90 % …, 99 % …, longest …" and the longest ticks
    // with their steps, the costliest first.
    void print(const char *indent, int longest = 5) const
    {
        QList<Tick> sorted = ticks;
        std::sort(sorted.begin(), sorted.end(), [](const Tick &a, const Tick &b) { return a.ns < b.ns; });
        const auto at = [&sorted](double q) {
            return sorted.isEmpty() ? 0.0 : double(sorted[qsizetype(q * double(sorted.size() - 1))].ns) / 1e6;
        };
        std::printf("%s%lld ticks: median %.2f ms, 90 %% %.2f ms, 99 %% %.2f ms, longest %.1f ms; over 50 ms: %lld\n",
                    indent, qlonglong(sorted.size()), at(0.5), at(0.9), at(0.99), at(1.0),
                    qlonglong(std::count_if(sorted.begin(), sorted.end(),
                                            [](const Tick &t) { return t.ns > 50'000'000; })));
        // Where all ticks went, step by step.
        std::map<QString, qint64> total;
        for (const Tick &t : sorted)
            for (const auto &s : t.steps)
                total[QString::fromLatin1(s.first)] += s.second;
        QString sums;
        for (const auto &[step, ns] : total)
            sums += QStringLiteral("%1%2 %3 ms").arg(sums.isEmpty() ? "" : ", ", step).arg(double(ns) / 1e6, 0, 'f', 0);
        std::printf("%sall ticks together: %s\n", indent, qPrintable(sums));
        for (qsizetype i = sorted.size() - 1; i >= 0 && i >= sorted.size() - longest; --i) {
            QList<std::pair<const char *, qint64>> steps = sorted[i].steps;
            std::sort(steps.begin(), steps.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
            QString parts;
            for (const auto &s : steps)
                if (s.second >= 100'000)
                    parts += QStringLiteral("%1%2 %3").arg(parts.isEmpty() ? "" : ", ", QString::fromLatin1(s.first))
                                 .arg(double(s.second) / 1e6, 0, 'f', 1);
            std::printf("%s  %.1f ms: %s\n", indent, double(sorted[i].ns) / 1e6, qPrintable(parts));
        }
        std::fflush(stdout);
    }

    QList<Tick> ticks;

private:
    bool in_tick_ = false;
    Tick current_;
};

// Processes that keep a processor busy each until the object goes away:
// "two other processes at full load".
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Ends with the bench however it ends: a crash or a kill
                // must not leave processors busy on a shared machine.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                volatile unsigned long n = 0;
                for (;;)
                    n = static_cast<unsigned long>(n) + 1;
            }
            if (pid > 0)
                pids_.append(pid);
        }
    }
    int count() const { return int(pids_.size()); }
    ~BusyLoops()
    {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    QList<pid_t> pids_;
};

} // namespace zire::bench
