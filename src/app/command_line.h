// What `zire --version` and `zire --help` answer, before any window exists.
#pragma once
#include <cstdio>
#include <optional>

namespace zire {

// Writes the answer to `out` and returns the exit status when the arguments
// ask for the version or the help; nullopt when the program should start.
// Needs no QApplication, so it works without a display.
std::optional<int> answer_command_line(int argc, char **argv, std::FILE *out);

} // namespace zire
