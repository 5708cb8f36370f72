// The archiving window: completed tasks up to the picked day go to the archive.
#include "archive_window.h"

#include "archive_store.h"
#include "list_window.h"
#include "messages.h"
#include "widgets.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using zire::refdata::db_work;
using zire::ui::named;

namespace zire::reports {

// Run starts the archive for the picked day, and exit closes the window.
ArchiveWindow::ArchiveWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_arxiv"), parent)
{
    setWindowTitle(QStringLiteral("Архивация"));
    warning = named<QLabel>("Label1",
                            QStringLiteral("ВНИМАНИЕ! При архивации все полностью завершенные до указанной даты   "
                                           "задания  будут переписаны в архив !"),
                            this);
    warning->setWordWrap(true);
    dayPicker = named<QDateEdit>("DateTimePicker1", this);
    dayPicker->setCalendarPopup(true);
    dayPicker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    runButton = named<QPushButton>("Button1", QStringLiteral("Выполнить"), this);
    exitButton = named<QPushButton>("sBitBtn1", QStringLiteral("Выход"), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(warning, 0, 0, 1, 2);
    grid->addWidget(dayPicker, 1, 0, 1, 2);
    grid->addWidget(runButton, 2, 0);
    grid->addWidget(exitButton, 2, 1);
    resize(420, 140);
    connect(runButton, &QPushButton::clicked, this, &ArchiveWindow::archive);
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
}

// Each time the window is prepared, the day resets to five days before today.
void ArchiveWindow::prepareToShow() { dayPicker->setDate(QDate::currentDate().addDays(-5)); }

void ArchiveWindow::archive()
{
    const QDate day = dayPicker->date();
    // Tasks completed up to and including the picked day are moved. The message appears only when
    // db_work reports success, and the returned counts are not shown.
    if (db_work([day] { archive_completed_tasks(day); }))
        ui::show_message(QStringLiteral("Архивация проведена!"));
}

ArchiveWindow *archive_window()
{
    // One shared instance, created on first call and reused.
    static ArchiveWindow *instance = new ArchiveWindow;
    return instance;
}

} // namespace zire::reports
