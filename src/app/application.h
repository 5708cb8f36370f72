// The application object: an exception that escapes a handler is shown, never fatal.
#pragma once
#include <QApplication>
#include <functional>

namespace zire {

// Runs one event delivery; an exception it throws is shown and swallowed.
bool deliver_guarded(const std::function<bool()> &deliver);

class ZireApplication : public QApplication {
public:
    ZireApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace zire
