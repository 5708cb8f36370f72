// The report on completed tasks: period, current or archive data, "Печать" (TF_repTTN).
#pragma once
#include "report_work.h"
#include "zdialog.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zire::reports {

struct TaskReport;

class TaskReportWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit TaskReportWindow(QWidget *parent = nullptr);
    void prepareToShow() override;

    void printReport(); // "Печать"
    Source source() const;

    QLabel *periodCaption;     // Label1
    QDateEdit *fromDate;       // DateTimePicker1
    QLabel *toCaption;         // Label2
    QDateEdit *toDate;         // DateTimePicker2
    QRadioButton *currentData; // RadioButton1
    QRadioButton *archiveData; // RadioButton2
    QPushButton *printButton;  // Button1
};

// "Сохранить в Excel": asks for a file name and writes the workbook there.
void save_workbook_asking(const TaskReport &report);

TaskReportWindow *task_report_window();

} // namespace zire::reports
