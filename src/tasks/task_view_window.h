// View window: the records of the working table as a read-only list.
#pragma once
#include "row_list.h"
#include "zdialog.h"

class QLabel;

namespace zire::tasks {

class TaskViewWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit TaskViewWindow(QWidget *parent = nullptr);
    // The title "Задание № " with the task's number.
    void setTaskNumber(const QString &number);
    void prepareToShow() override;
    void afterClose() override;

    QLabel *titleLabel;      // Label1
    ui::RowList *recordList; // DBGrid1
};

TaskViewWindow *task_view_window();

} // namespace zire::tasks
