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

bool deliver_guarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const DbError &e) {
        ui::show_error(db_problem_message(e.text()));
    } catch (const std::exception &e) {
        ui::show_error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ui::show_error(QStringLiteral("Непредвиденная ошибка"));
    }
    return false;
}

bool ZireApplication::notify(QObject *receiver, QEvent *event)
{
    return deliver_guarded([&] { return QApplication::notify(receiver, event); });
}

} // namespace zire
