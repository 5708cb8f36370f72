// The window of the report on completed tasks.
#include "task_report_window.h"

#include "list_window.h"
#include "messages.h"
#include "own_connection.h"
#include "page_painter.h"
#include "page_preview.h"
#include "task_report_layout.h"
#include "task_report_store.h"
#include "task_report_workbook.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

using zire::refdata::db_work;
using zire::ui::named;

namespace zire::reports {

TaskReportWindow::TaskReportWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_repTTN"), parent)
{
    setWindowTitle(QStringLiteral("Отчет по завершенным заданиям"));
    periodCaption = named<QLabel>("Label1", QStringLiteral("Период  выборки : c "), this);
    fromDate = named<QDateEdit>("DateTimePicker1", this);
    toCaption = named<QLabel>("Label2", QStringLiteral("по"), this);
    toDate = named<QDateEdit>("DateTimePicker2", this);
    for (QDateEdit *d : {fromDate, toDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    currentData = named<QRadioButton>("RadioButton1", QStringLiteral("текущие данные"), this);
    archiveData = named<QRadioButton>("RadioButton2", QStringLiteral("архивные данные"), this);
    printButton = named<QPushButton>("Button1", QStringLiteral("Печать"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(periodCaption, 0, 0);
    grid->addWidget(fromDate, 0, 1);
    grid->addWidget(toCaption, 0, 2);
    grid->addWidget(toDate, 0, 3);
    grid->addWidget(currentData, 1, 0, 1, 2);
    grid->addWidget(archiveData, 1, 2, 1, 2);
    grid->addWidget(printButton, 2, 0, 1, 4);
    resize(440, 130);
    connect(printButton, &QPushButton::clicked, this, &TaskReportWindow::printReport);
}

Source TaskReportWindow::source() const { return archiveData->isChecked() ? Source::Archive : Source::Current; }

void TaskReportWindow::prepareToShow()
{
    fromDate->setDate(QDate::currentDate().addDays(-1));
    toDate->setDate(QDate::currentDate());
    currentData->setChecked(true);
}

void TaskReportWindow::printReport()
{
    // A year's report takes seconds to fill and to lay out: REPTTN is filled
    // on a connection of its own in a worker thread, so the windows stay
    // drawn, and the bar shows after a moment.
    QProgressDialog bar(QStringLiteral("Подготовка отчета..."), QString(), 0, 0, this);
    bar.setObjectName(QStringLiteral("ReportProgress"));
    bar.setWindowModality(Qt::WindowModal);
    bar.setMinimumDuration(300);
    bar.setValue(0); // starts the clock that shows the bar
    const Source from_where = source();
    const QDate from = fromDate->date(), to = toDate->date();
    // The rows are laid out here while the worker still reads and writes
    // the next ones: they come over in batches, queued to this thread.
    TaskReport report;
    report.from = from;
    report.to = to;
    std::optional<TaskReportLayout> layout(std::in_place, from, to);
    // Made after the report and its layout, so it goes first and takes any
    // batch still queued with it.
    QObject receiver;
    const RowBatches laid_out_here = [&](QVector<ReportRow> &&rows, bool again) {
        QMetaObject::invokeMethod(
            &receiver,
            [&, rows = std::move(rows), again]() mutable {
                if (again) {
                    report.rows.clear();
                    layout.emplace(from, to);
                }
                for (ReportRow &r : rows) {
                    layout->add(r);
                    report.rows.append(std::move(r));
                }
            },
            Qt::QueuedConnection);
    };
    bool finished = false;
    const bool filled = db_work([&] {
        try {
            finished = run_on_own_connection(
                [&](QSqlDatabase c) { prepare_task_report(from_where, from, to, c, laid_out_here); });
        } catch (...) {
            // Dropped before the message's own event loop could lay them out.
            QCoreApplication::removePostedEvents(&receiver, QEvent::MetaCall);
            bar.reset();
            throw;
        }
    });
    // A stop signal during the fill ends the printing too.
    if (!filled || !finished) {
        QCoreApplication::removePostedEvents(&receiver, QEvent::MetaCall);
        return;
    }
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    const Document doc = layout->finish();
    bar.reset();
    bar.close();
    show_preview(doc, QStringLiteral("TF_prrepTTN"),
                 {{QStringLiteral("Сохранить в Excel"), QStringLiteral("SaveXlsx"),
                   [&report] { save_workbook_asking(report); }}},
                 this);
}

void save_workbook_asking(const TaskReport &report)
{
    const QString path = choose_save_path(QStringLiteral("Сохранить в Excel"), QStringLiteral("Excel (*.xlsx)"),
                                          QStringLiteral("Отчет по завершенным заданиям.xlsx"), QStringLiteral("xlsx"));
    if (path.isEmpty())
        return;
    if (!save_task_report_workbook(report, path))
        ui::show_message(QStringLiteral("Не удалось записать файл ") + path);
}

TaskReportWindow *task_report_window()
{
    static TaskReportWindow *instance = new TaskReportWindow;
    return instance;
}

} // namespace zire::reports
