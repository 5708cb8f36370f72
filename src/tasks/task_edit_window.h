// Editing window: the tasks formed but not yet written into a console, to be
// continued in the entry window or deleted.
#pragma once
#include "row_list.h"
#include "zdialog.h"

class QLabel;
class QPushButton;

namespace zire::tasks {

class TaskEditWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit TaskEditWindow(QWidget *parent = nullptr);
    void prepareToShow() override;
    void afterClose() override;

    void continueTask(); // "Продолжить"
    void deleteTask();   // "Удалить"

    QLabel *listHeading;        // Label1
    ui::RowList *taskList;      // DBGrid1
    QPushButton *continueButton; // Button1
    QPushButton *exitButton;     // Button2
    QPushButton *deleteButton;   // Button3
};

TaskEditWindow *task_edit_window();

} // namespace zire::tasks
