// The printed report on completed tasks (TF_prrepTTN) as a page model.
#pragma once
#include "page_model.h"
#include "task_report_store.h"

#include <functional>

namespace zire::reports {

// The report laid out row by row, as the rows come in: a task's group
// header before its first row, its totals when the next task starts or at
// the end, the summary at the end.
class TaskReportLayout {
public:
    TaskReportLayout(const QDate &from, const QDate &to);
    TaskReportLayout(const TaskReportLayout &) = delete;
    TaskReportLayout &operator=(const TaskReportLayout &) = delete;

    void add(const ReportRow &row);
    int rows() const { return rows_; }
    // The last task's totals and the summary; the layout is done with.
    Document finish();

private:
    void close_group();
    QDate from_, to_;
    Document doc_;
    PageLayout layout_;
    QString last_task_; // of the row before; none before the first row
    double volume_ = 0, mass_ = 0, all_volume_ = 0, all_mass_ = 0;
    int rows_ = 0;
    struct DateText {
        QDate date;
        QString text;
    } date_text_;
};

// `progress(row, rows)` is called now and then while the rows are laid out.
Document task_report_document(const TaskReport &report,
                              const std::function<void(int row, int rows)> &progress = {});

} // namespace zire::reports
