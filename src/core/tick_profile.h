// Where a window's timer tick spends its time, for the benchmarks: each step
// of a tick names itself as it ends. Nothing is timed unless a benchmark has
// installed a recorder on that thread; then marking costs one clock reading.
#pragma once

#include <QtGlobal>

#include <functional>

namespace zire::tick_profile {

// Gets each step's name and its nanoseconds since the previous mark.
using Recorder = std::function<void(const char *step, qint64 ns)>;

// An empty recorder stops the timing on this thread.
void install(Recorder recorder);
// A tick begins: the next mark counts from here.
void restart();
// The step just ended.
void mark(const char *step);

} // namespace zire::tick_profile
