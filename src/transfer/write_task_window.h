// The window that writes a saved task into the console: the question which
// task the console holds, the task's attributes, then its tank cars one
// record at a time; a write that broke off is continued from its record.
#pragma once
#include "exchange_runner.h"
#include "row_list.h"
#include "zdialog.h"
#include "exchange_pace.h"
#include "write_task_store.h"

#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zire::transfer {

class WriteTaskWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit WriteTaskWindow(QWidget *parent = nullptr);
    void prepareToShow() override;
    void afterClose() override;

    // Puts the task list on a task, as the operator's click does.
    void standOnTask(int task);
    void startWrite();    // "Загрузить"
    void continueWrite(); // "Продолжить загрузку"
    // Stops a write under way at once; the database keeps what was written.
    void stopTimers();
    bool writing() const { return phase_ != Phase::Idle; }

    QLabel *promptLabel;        // Label1
    QLabel *taskCaption;        // Label2
    QLabel *taskNumberLabel;    // Label3
    QLabel *statusLabel;        // Label4: what the write is doing
    QProgressBar *progressBar;  // records written of the total, while writing
    ui::RowList *taskList;      // DBGrid1
    ui::RowList *tankCarList;   // DBGrid2
    QPushButton *loadButton;     // Button1
    QPushButton *exitButton;     // Button2
    QPushButton *continueButton; // Button3
    QTimer *questionTimer;      // Timer2: the question and the attributes
    QTimer *recordTimer;        // Timer1: the records
    ExchangeRunner *questionRunner;
    ExchangeRunner *recordRunner;

    // Where the write stands (its given names in the comments).
    int writeTask() const { return write_task_; }   // write_task
    int writeStep() const { return write_step_; }   // write_step
    int writeRetries() const { return write_retries_; } // write_retries
    const ExchangePace &pace() const { return pace_; }

signals:
    // The write stopped, however it ended.
    void writeStopped();

private:
    enum class Phase {
        Idle,
        Question,        // 0x43 on Timer2
        Attributes,      // 0x44 on Timer1
        ResumeQuestion,  // 0x43 of a continuation on Timer1
        Records,         // 0x47 on Timer1
    };

    void showTaskList(std::optional<int> stand_on = std::nullopt);
    void showTankCarsOfTaskRow();
    void questionAnswered(const ExchangeResult &result);  // Timer2
    void recordAnswered(const ExchangeResult &result);    // Timer1
    void judgeQuestion(const ExchangeResult &result);
    void judgeRecord(const ExchangeResult &result);
    void askQuestionAgain(ExchangeRunner *runner);
    void openRecords(int task, int stand_on_record);
    void sendAttributes();
    void sendRecord(int n);
    // The console confirmed the record of the tank car at `row`; the write goes on with `next_record`.
    void recordConfirmed(int row, int next_record);
    void completeWrite();
    void refuseContinuation();
    void breakOff(int r);
    void beginWrite(Phase first);
    void stopWrite();
    void setStatus(const QString &text);
    void showProgress();
    // FWrTTN.dat: (record, task); a file that cannot be written is said once a write.
    void keepResume(int record, int task);
    void logExchange(const char *timer, const ExchangeResult &result);

    Phase phase_ = Phase::Idle;
    int write_task_ = 0;
    int write_kind_ = 0;
    int write_count_ = 0;
    int write_step_ = 0;
    int write_retries_ = 0;
    bool write_resume_ = false;
    bool resumeFileFailureSaid_ = false;
    // The tank cars of the task being written and the one its next record carries.
    QList<QSqlRecord> records_;
    int record_row_ = 0;
    ExchangePace pace_{QStringLiteral("Записано")};
    QElapsedTimer clock_;
};

WriteTaskWindow *write_task_window();
// "&Запись задания  в ПУ": the window, shown modally.
void show_write_task();

} // namespace zire::transfer
