// Database work on a connection of its own in a worker thread, while this
// thread keeps the windows drawn.
#pragma once
#include <QSqlDatabase>
#include <functional>

namespace zire::reports {

// Runs `work` in a worker thread on a new connection to the database the
// program has open (same file, user and password), and waits for it in an
// event loop that keeps drawing the windows and leaves the user's input for
// later. A DbError of the work, or of connecting, is thrown here again.
// False when the waiting was ended from outside (a stop signal's exit())
// before the work was done: the work is still waited for, and its result
// is for nobody.
[[nodiscard]] bool run_on_own_connection(const std::function<void(QSqlDatabase)> &work);

} // namespace zire::reports
