// Writing the journal's events of changes outside the database.
#include "outside_change.h"

#include "database.h"
#include "messages.h"
#include "oplog.h"

namespace zire::dialogs {

void record_outside_change(const JournalEvent &event)
{
    const QString lost = QStringLiteral("Событие %1 не записано в журнал изменений.\n").arg(event.kind);
    // Without a database there is no journal: the operation log keeps the fact.
    if (!Database::current().isOpen()) {
        write_log(lost);
        return;
    }
    try {
        record_event(Database::current().connection(), event);
    } catch (const DbError &e) {
        write_log(lost);
        ui::show_message(QStringLiteral("Изменение не записано в журнал изменений!\n") + e.text());
    }
}

} // namespace zire::dialogs
