// A worker thread with a connection of its own, waited for in an event loop.
#include "own_connection.h"

#include "database.h"

#include <QEventLoop>
#include <QSqlError>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>

namespace zire::reports {

bool run_on_own_connection(const std::function<void(QSqlDatabase)> &work)
{
    Database &db = Database::current();
    // A connection lost to a server restart still names the database: the
    // worker opens its own.
    if (!db.isOpen() && !connection_marked_lost(db.connection()))
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    // QSqlDatabase connections belong to the thread that opened them: the
    // worker clones the program's connection by name and opens it itself.
    const QString original = db.connection().connectionName();
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("zire-worker-") + QString::number(++serial);
    std::exception_ptr failure;
    const auto job = [&] {
        try {
            QSqlDatabase c = QSqlDatabase::cloneDatabase(original, name);
            if (!c.open()) {
                const QSqlError e = c.lastError();
                throw DbError((e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed());
            }
            work(c);
            c.close();
        } catch (...) {
            failure = std::current_exception();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::unique_ptr<QThread> worker(QThread::create(job));
    bool done = false;
    QEventLoop waiting;
    QObject::connect(worker.get(), &QThread::finished, &waiting, [&] {
        done = true;
        waiting.quit();
    });
    worker->start();
    if (worker->isRunning() || worker->isFinished()) {
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
        worker->wait();
    } else {
        // No thread to be had (Qt only warns then): the work runs here and
        // the windows wait, rather than waiting for a finish that never comes.
        job();
        done = true;
    }
    if (!done)
        return false;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace zire::reports
