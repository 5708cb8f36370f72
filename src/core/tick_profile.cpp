#include "tick_profile.h"

#include <QElapsedTimer>

namespace zire::tick_profile {

namespace {
thread_local Recorder recorder_;
thread_local QElapsedTimer clock_;
} // namespace

void install(Recorder recorder)
{
    recorder_ = std::move(recorder);
    clock_.start();
}

void restart()
{
    if (recorder_)
        clock_.restart();
}

void mark(const char *step)
{
    if (!recorder_)
        return;
    recorder_(step, clock_.nsecsElapsed());
    clock_.restart();
}

} // namespace zire::tick_profile
