// A TCP relay the test owns between Zire and the shared Firebird server on
// 127.0.0.1:3050: it stands in for a server that restarts or stays down
// without touching the server the other tests use.
#pragma once
#include "testsupport.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zire::test {

class ServerRelay {
public:
    // Listens on a free port of 127.0.0.1.
    ServerRelay();
    ~ServerRelay();
    ServerRelay(const ServerRelay &) = delete;
    ServerRelay &operator=(const ServerRelay &) = delete;

    int port() const { return port_; }
    // The Firebird connection string of `path` through the relay.
    QString connection_string(const QString &path) const;

    // Closes every connection through the relay, as a server that ended
    // does; new ones are still taken (its guardian started it again).
    void cut();
    // Closes every connection and stops listening: a connection is refused,
    // as while the server is down.
    void go_down();
    // Listens again on the same port.
    void come_back();
    // Connections taken since the relay started.
    int accepted() const;

private:
    enum class Request { None, Cut, Down, Up, Quit };
    void run();
    void ask(Request r);
    bool listen_again();

    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<std::pair<int, int>> pairs_; // client, server
    mutable std::mutex mutex_;
    std::condition_variable done_;
    Request request_ = Request::None;
    int accepted_ = 0;
    std::thread thread_;
};

// Moves a database (by default a fresh copy of the supplied one) to
// <home>/srv/Zire.gdb, where the server (its own user) may open it, and
// returns the path.
QString serve_database(const TempHome &home, const QString &gdb = {});

} // namespace zire::test
