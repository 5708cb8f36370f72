// The application object: an exception that escapes a handler is shown, never fatal.
#pragma once
#include <QApplication>

namespace zire {

class ZireApplication : public QApplication {
public:
    ZireApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace zire
