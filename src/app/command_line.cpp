// The terminal answers of zire.
#include "command_line.h"

#include <cstring>

namespace zire {

namespace {

const char help_text[] =
    "Использование: zire [--version | --help]\n"
    "Работа с электронным метроштоком: приёмка железнодорожных цистерн.\n"
    "Данные: $XDG_DATA_HOME/Zire (обычно ~/.local/share/Zire),\n"
    "настройки: $XDG_CONFIG_HOME/Zire/zire.ini (обычно ~/.config/Zire).\n"
    "\n"
    "  --version  версия программы\n"
    "  --help     эта справка\n"
    "\n"
    "SIGTERM, SIGINT и SIGHUP закрывают программу так же, как пункт \"Выход\".\n";

} // namespace

std::optional<int> answer_command_line(int argc, char **argv, std::FILE *out)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("zire " ZIRE_VERSION "\n", out);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(help_text, out);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace zire
