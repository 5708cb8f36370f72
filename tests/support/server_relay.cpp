// A relay between a test's connection and the shared Firebird server.
#include "server_relay.h"

#include "dbtestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zire::test {

namespace {

int connect_to_server()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3050);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool write_all(int fd, const char *data, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// Closes at once, with a reset rather than an orderly end, as a process
// that is killed leaves its sockets.
void drop(int fd)
{
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

} // namespace

ServerRelay::ServerRelay()
{
    if (pipe(wake_) != 0)
        ADD_FAILURE() << "no pipe for the relay";
    if (!listen_again())
        ADD_FAILURE() << "the relay cannot listen";
    thread_ = std::thread([this] { run(); });
}

ServerRelay::~ServerRelay()
{
    ask(Request::Quit);
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

QString ServerRelay::connection_string(const QString &path) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(path);
}

bool ServerRelay::listen_again()
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(listener_, 16) != 0
        || getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    return true;
}

void ServerRelay::cut() { ask(Request::Cut); }
void ServerRelay::go_down() { ask(Request::Down); }
void ServerRelay::come_back() { ask(Request::Up); }

int ServerRelay::accepted() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

// Hands a request to the relay's thread and waits until it is carried out.
void ServerRelay::ask(Request r)
{
    std::unique_lock lock(mutex_);
    request_ = r;
    const char byte = 1;
    if (::write(wake_[1], &byte, 1) != 1)
        ADD_FAILURE() << "cannot wake the relay";
    done_.wait(lock, [this] { return request_ == Request::None; });
}

void ServerRelay::run()
{
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
        if (listener_ >= 0)
            fds.push_back({listener_, POLLIN, 0});
        const size_t first_pair = fds.size();
        // A pair accepted below is polled from the next round on.
        const size_t polled_pairs = pairs_.size();
        for (const auto &[client, server] : pairs_) {
            fds.push_back({client, POLLIN, 0});
            fds.push_back({server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;

        if (fds[0].revents) {
            char byte;
            if (::read(wake_[0], &byte, 1) != 1)
                continue;
            std::unique_lock lock(mutex_);
            const Request r = request_;
            if (r == Request::Cut || r == Request::Down || r == Request::Quit) {
                for (const auto &[client, server] : pairs_) {
                    drop(client);
                    drop(server);
                }
                pairs_.clear();
            }
            if ((r == Request::Down || r == Request::Quit) && listener_ >= 0) {
                ::close(listener_);
                listener_ = -1;
            }
            if (r == Request::Up && listener_ < 0 && !listen_again())
                ADD_FAILURE() << "the relay cannot listen on port " << port_ << " again";
            request_ = Request::None;
            lock.unlock();
            done_.notify_all();
            if (r == Request::Quit)
                return;
            continue; // the descriptors polled may be gone
        }

        if (listener_ >= 0 && fds[1].revents & POLLIN) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                const int server = connect_to_server();
                if (server < 0) {
                    ::close(client);
                } else {
                    pairs_.emplace_back(client, server);
                    std::lock_guard lock(mutex_);
                    ++accepted_;
                }
            }
        }

        std::vector<size_t> ended;
        for (size_t k = 0; k < polled_pairs; ++k) {
            const auto [client, server] = pairs_[k];
            for (int side = 0; side < 2; ++side) {
                const pollfd &p = fds[first_pair + 2 * k + size_t(side)];
                if (!p.revents)
                    continue;
                char buffer[65536];
                const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
                if (n <= 0 || !write_all(side == 0 ? server : client, buffer, n)) {
                    ended.push_back(k);
                    break;
                }
            }
        }
        for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
            ::close(pairs_[*it].first);
            ::close(pairs_[*it].second);
            pairs_.erase(pairs_.begin() + std::ptrdiff_t(*it));
        }
    }
}

QString serve_database(const TempHome &home, const QString &gdb)
{
    const QString path = home.path() + QStringLiteral("/srv/Zire.gdb");
    QDir().mkpath(home.path() + QStringLiteral("/srv"));
    QFile::remove(path);
    if (!QFile::rename(gdb.isEmpty() ? install_database(home) : gdb, path))
        ADD_FAILURE() << "cannot move the database to " << path.toStdString();
    // The server runs as its own user: let it through the private folders.
    for (QString dir = home.path() + QStringLiteral("/srv"); dir.startsWith(home.path());
         dir = QFileInfo(dir).absolutePath())
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                       | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}

} // namespace zire::test
