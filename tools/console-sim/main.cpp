// zire-console-sim: the operator console on a pseudo-terminal.
//
// One poll() loop serves the line, standard input, the script's waits and
// the delayed second piece of a split answer. Answers go out in one write()
// each, at once, because the program reads only what is already waiting.
#include "console.h"
#include "framer.h"
#include "paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace zire::sim;

namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = write(signal_pipe[1], &c, 1);
}

std::int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void say(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const std::string &text)
{
    std::fprintf(stderr, "zire-console-sim: %s\n", text.c_str());
    return 2;
}

bool parse_number(const char *s, long lo, long hi, long &out)
{
    char *end = nullptr;
    errno = 0;
    out = std::strtol(s, &end, 10);
    return *s && !*end && errno == 0 && out >= lo && out <= hi;
}

struct Link {
    std::string path, device;
    ~Link()
    {
        // Remove the link only while it still leads to our device.
        if (path.empty())
            return;
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, std::size_t(n)) == device)
            unlink(path.c_str());
    }
};

void write_all_at_once(int fd, const Bytes &bytes)
{
    // One call: a short write means the line is full and nobody reads it.
    [[maybe_unused]] auto n = write(fd, bytes.data(), bytes.size());
}

// The console's end of a pseudo-terminal, and a second handle on the other
// end: holding it keeps the line up between the program's opens and closes
// of the port.
struct Line {
    int master = -1, slave = -1;
    std::string device;
};

bool open_line(Line &line, std::string &error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = "cannot open a pseudo-terminal: " + std::string(std::strerror(errno));
        if (master >= 0)
            close(master);
        return false;
    }
    const std::string device = ptsname(master);
    const int slave = open(device.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        error = "cannot open " + device + ": " + std::strerror(errno);
        close(master);
        return false;
    }
    // Raw mode so no byte is changed or echoed.
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    line = {master, slave, device};
    return true;
}

// Pulling the cable: the program's end of the line is hung up.
void close_line(Line &line)
{
    if (line.slave >= 0)
        close(line.slave);
    if (line.master >= 0)
        close(line.master);
    line = {};
}

// Re-points the port's link in one step, never missing meanwhile.
bool relink(Link &link, const std::string &target, std::string &error)
{
    const std::string fresh = link.path + ".new";
    unlink(fresh.c_str());
    if (symlink(target.c_str(), fresh.c_str()) != 0 || rename(fresh.c_str(), link.path.c_str()) != 0) {
        error = "cannot link " + link.path + ": " + std::strerror(errno);
        return false;
    }
    link.device = target;
    return true;
}

// Seconds of "unplug", a whole or decimal number up to an hour, in ms.
bool parse_seconds(const std::string &s, long &ms)
{
    char *end = nullptr;
    errno = 0;
    const double seconds = std::strtod(s.c_str(), &end);
    if (s.empty() || *end || errno != 0 || !(seconds >= 0 && seconds <= 3600)
        || s.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    ms = long(seconds * 1000 + 0.5);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    std::string port = "COM1";
    std::string script;
    bool ignore_eof = false;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zire-console-sim: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(Console::help_text(), stdout);
            return 0;
        } else if (a == "--port") {
            port = value("--port");
            if (port.empty() || port.find('/') != std::string::npos || port == "." || port == "..")
                return fail("bad port name: " + port);
        } else if (a == "--address") {
            if (!parse_number(value("--address"), 0, 65535, n))
                return fail("--address takes 0..65535");
            opt.address = int(n);
        } else if (a == "--seed") {
            if (!parse_number(value("--seed"), 0, 4294967295L, n))
                return fail("--seed takes 0..4294967295");
            opt.seed = std::uint32_t(n);
        } else if (a == "--no-checksum") {
            opt.with_checksum = false;
        } else if (a == "--no-density-meter") {
            opt.density_meter = false;
        } else if (a == "--script") {
            script = value("--script");
        } else if (a == "--ignore-eof") {
            ignore_eof = true;
        } else {
            return fail("unknown option " + a + " (see --help)");
        }
    }

    std::deque<std::string> lines;
    if (!script.empty()) {
        std::ifstream in(script);
        if (!in)
            return fail("cannot read the script " + script);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }

    std::signal(SIGPIPE, SIG_IGN);
    if (pipe(signal_pipe) != 0)
        return fail("pipe: " + std::string(std::strerror(errno)));
    fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    Line line;
    std::string error;
    if (!open_line(line, error))
        return fail(error);
    const std::string device = line.device;

    const QString ports = zire::ports_folder();
    QDir().mkpath(ports);
    Link link;
    const std::string link_path = QFile::encodeName(ports + QString::fromStdString(port)).toStdString();
    struct stat st{};
    if (lstat(link_path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return fail(link_path + " exists and is not a link");
        unlink(link_path.c_str()); // left behind by a run that did not end cleanly
    }
    if (symlink(device.c_str(), link_path.c_str()) != 0)
        return fail("cannot link " + link_path + ": " + std::strerror(errno));
    link.path = link_path;
    link.device = device;

    Console console(opt);
    Framer framer(opt.with_checksum);

    struct Later {
        std::int64_t at;
        Bytes bytes;
    };
    std::deque<Later> later;
    bool stdin_open = true;
    std::string stdin_buf;
    std::int64_t wait_until = -1;
    std::string wait_answer;
    std::int64_t plug_at = -1; // while unplugged: when the cable goes back in

    say("ready " + port + " " + device);

    for (;;) {
        std::int64_t now = now_ms();

        if (plug_at >= 0 && now >= plug_at) {
            // Back on a new device, as a USB adapter plugged in again; the
            // link moves over to it in one step, never missing meanwhile.
            if (!open_line(line, error))
                return fail(error);
            if (!relink(link, line.device, error))
                return fail(error);
            console.set_unplugged(false);
            plug_at = -1;
        }

        // The line first: answers must not wait behind operator commands.
        while (auto frame = framer.next(now)) {
            if (auto answer = console.on_frame(*frame)) {
                write_all_at_once(line.master, answer->first);
                if (!answer->second.empty())
                    later.push_back({now + answer->second_delay_ms, std::move(answer->second)});
            }
        }
        for (auto it = later.begin(); it != later.end();) {
            if (it->at <= now) {
                write_all_at_once(line.master, it->bytes);
                it = later.erase(it);
            } else {
                ++it;
            }
        }

        if (wait_until >= 0 && now >= wait_until) {
            say(wait_answer);
            wait_until = -1;
        }
        while (wait_until < 0 && !lines.empty() && !console.quit_requested()) {
            const std::string line_text = lines.front();
            lines.pop_front();
            char word[8] = {};
            long ms = 0;
            std::sscanf(line_text.c_str(), " %7s", word);
            if (std::string(word) == "wait") {
                char extra = 0, num[16] = {};
                if (std::sscanf(line_text.c_str(), " wait %15s %c", num, &extra) != 1 || !parse_number(num, 0, 86400000, ms)) {
                    say("error usage: wait MS");
                    continue;
                }
                wait_until = now + ms;
                wait_answer = "ok wait " + std::to_string(ms);
                continue;
            }
            if (std::string(word) == "unplug") {
                char extra = 0, num[16] = {};
                if (std::sscanf(line_text.c_str(), " unplug %15s %c", num, &extra) != 1 || !parse_seconds(num, ms)) {
                    say("error usage: unplug SECONDS");
                    continue;
                }
                // Whatever was on the line goes with the cable; the console
                // keeps its task, records and parameters.
                if (plug_at < 0) {
                    // The link leads nowhere meanwhile, as a pulled adapter's
                    // device is gone: the number of the closed pseudo-terminal
                    // may go to another program's line before ours is back.
                    if (!relink(link, line.device + ".unplugged", error))
                        return fail(error);
                    close_line(line);
                    framer = Framer(opt.with_checksum);
                    later.clear();
                    console.set_unplugged(true);
                }
                plug_at = now + ms;
                say(std::string("ok unplug ") + num);
                continue;
            }
            const std::string answer = console.on_command(line_text);
            if (!answer.empty())
                say(answer);
        }
        if (console.quit_requested())
            break;
        if (!stdin_open && !ignore_eof && lines.empty() && wait_until < 0)
            break;

        std::int64_t next = -1;
        auto sooner = [&](std::int64_t t) {
            if (t >= 0 && (next < 0 || t < next))
                next = t;
        };
        sooner(framer.deadline_ms());
        sooner(wait_until);
        sooner(plug_at);
        for (const Later &l : later)
            sooner(l.at);
        const int timeout = next < 0 ? -1 : int(std::max<std::int64_t>(0, next - now));

        // While unplugged the line is -1, which poll() passes over.
        pollfd fds[3] = {{line.master, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}, {stdin_open ? 0 : -1, POLLIN, 0}};
        if (poll(fds, 3, timeout) < 0 && errno != EINTR)
            return fail("poll: " + std::string(std::strerror(errno)));
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            std::uint8_t buf[1024];
            ssize_t n;
            while ((n = read(line.master, buf, sizeof buf)) > 0)
                framer.feed(buf, std::size_t(n), now_ms());
        }
        if (fds[2].revents) {
            char buf[4096];
            const ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0) {
                stdin_open = false;
                if (!stdin_buf.empty())
                    lines.push_back(stdin_buf);
                stdin_buf.clear();
            } else {
                stdin_buf.append(buf, std::size_t(n));
                std::size_t eol;
                while ((eol = stdin_buf.find('\n')) != std::string::npos) {
                    std::string l = stdin_buf.substr(0, eol);
                    if (!l.empty() && l.back() == '\r')
                        l.pop_back();
                    lines.push_back(l);
                    stdin_buf.erase(0, eol + 1);
                }
            }
        }
    }
    close_line(line);
    return 0;
}
