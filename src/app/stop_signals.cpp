// Stop signals through a self-pipe, so no Qt code runs inside a handler.
#include "stop_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zire {

namespace {

int pipe_fds[2] = {-1, -1};
std::atomic<bool> stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used inside a signal handler");

constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

void on_stop_signal(int signal_number)
{
    // The operator insists: no closing.
    if (stopping.exchange(true))
        _exit(128 + signal_number);
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(pipe_fds[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (pipe_fds[0] < 0 && ::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    install();
}

StopSignals::~StopSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : stop_signals)
        sigaction(s, &action, nullptr);
    // A later object installs again.
    delete notifier_;
    notifier_ = nullptr;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    pipe_fds[0] = pipe_fds[1] = -1;
    stopping = false;
}

void StopSignals::install()
{
    if (pipe_fds[1] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : stop_signals)
        sigaction(s, &action, nullptr);
}

void StopSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(pipe_fds[0], &byte, 1) == 1)
        emit stopRequested(byte);
}

} // namespace zire
