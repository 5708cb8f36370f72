// Top-level catch of exceptions escaping event handlers.
#include "application.h"

#include "database.h"
#include "messages.h"

namespace zire {

ZireApplication::ZireApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Zire"));
    setApplicationDisplayName(ui::application_title);
}

bool ZireApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        ui::show_error(db_problem_message(e.text()));
    } catch (const std::exception &e) {
        ui::show_error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ui::show_error(QStringLiteral("Непредвиденная ошибка"));
    }
    return false;
}

} // namespace zire
