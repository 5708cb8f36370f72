// The two shorter ways of forming a task: an operator task (only the
// operator's name) and a simplified task (only a count of tank cars).
#pragma once
#include "row_list.h"
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zire::tasks {

class OperatorTaskWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit OperatorTaskWindow(QWidget *parent = nullptr);
    void prepareToShow() override;
    void afterClose() override;

    void saveTask(); // "Сохранить"
    void copyOperatorName();

    QLabel *taskNumberLabel;    // Label2
    QLabel *noticeLabel;        // Label3
    QLineEdit *nameEdit;        // Edit2
    ui::RowList *operatorList;  // DBGrid2
    QPushButton *saveButton;    // Button1
    QPushButton *exitButton;    // Button2
};

class SimplifiedTaskWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit SimplifiedTaskWindow(QWidget *parent = nullptr);
    void prepareToShow() override;

    void saveTask(); // "Сохранить"

    QLabel *taskNumberLabel;  // Label2
    QLineEdit *countEdit;     // Edit1
    QPushButton *saveButton;  // Button4
};

OperatorTaskWindow *operator_task_window();
SimplifiedTaskWindow *simplified_task_window();

} // namespace zire::tasks
