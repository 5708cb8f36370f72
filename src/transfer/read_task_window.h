// The window "Чтение данных из ПУ": reads the results of the task the
// console holds, record by record, stores each, and offers to take the task
// off the console at the end.
#pragma once
#include "console_removal.h"
#include "exchange_pace.h"
#include "exchange_runner.h"
#include "row_list.h"
#include "store_record.h"
#include "zdialog.h"

#include <QDate>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zire::transfer {

// Where a reading stands; it outlives closing the window, and its resume
// part is kept in FReadTTN.dat.
struct Reading {
    int step = 0;        // 1 while the attributes are awaited; k+1 while record k is
    int count = 0;       // NDB: records of the task in the console
    int processed = 0;   // processed records, kept only in the resume record
    int kind = 0;        // SDB: 1 standard task, 2 operator task
    qint32 task = 0;     // NUMTTN of the task in the database
    QDate date;          // when this reading began
    QString time;        // "hh:nn"
    bool resume_mode = false; // the next attributes reply continues a broken reading
    int retries = 0;     // consecutive failed exchanges
    // The first record not yet stored for certain: where a continuation starts.
    int resume_at = 0;
    // This reading continues a broken one: a record may have been stored
    // before the break without the resume record saying so.
    bool continued = false;
};

class ReadTaskWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit ReadTaskWindow(QWidget *parent = nullptr);

    void prepareToShow() override;
    void afterClose() override;

    void startReading();    // "Читать"
    void continueReading(); // "Продолжить чтение"

    const Reading &reading() const { return reading_; }
    // How the operator names a product the database lacks: the window
    // "Добавление типа топлива" unless another asker is set.
    void setProductAsker(measure::AskProduct ask) { askProduct_ = std::move(ask); }

    QLabel *statusLabel;              // Label1
    QLabel *lastReadingCaption;       // Label2
    QLabel *taskNumberCaption;        // Label9
    QLabel *taskNumberLabel;          // Label10
    QLabel *dateCaption;              // Label3
    QLabel *dateLabel;                // Label4
    QLabel *timeCaption;              // Label5
    QLabel *timeLabel;                // Label6
    QLabel *countCaption;             // Label7
    QLabel *countLabel;               // Label8
    ui::RowList *resultList;          // DBGrid1
    QPushButton *readButton;          // Button1
    QPushButton *continueButton;      // Button2
    QProgressBar *progressBar;        // records read of the task, hidden when idle
    QTimer *readingTimer;             // Timer1
    QTimer *removalTimer;             // Timer2

    ConsoleRemoval &removal() { return *removal_; }

private:
    enum class Next { Stop, Records };

    void exchangeFinished(const ExchangeResult &result);
    void exchangeFailed(const ExchangeResult &result);
    Next attributesReplied(const TaskAttributes &attributes);
    // Stores record k; the request for the next record may already be out.
    void recordReplied(int k, const MeasuredRecord &record);
    // Record k's row in the list.
    void showResult(int k);
    QString askForProduct(const QString &code);
    // Asks the next record, or ends the reading after the last.
    void nextRecordOrEnd();
    void requestRecord();
    void endReading();
    void finish();
    void startRemoval();
    // A broken reading can be continued from the record not yet stored.
    void keepReading();
    void saveResume();
    void clearResume();
    // FReadTTN.dat from the resume record; a file that cannot be written is said once a reading.
    void writeResumeFile();
    void stopTimers();
    void loadResults();
    // Runs a tick's database work; a failure ends the tick with the database
    // message and keeps the reading so it can be continued.
    bool databaseWork(const std::function<void()> &work);
    void showProgress();
    void hideProgress();

    ExchangeRunner runner_;
    ConsoleRemoval *removal_;
    measure::AskProduct askProduct_;
    Reading reading_;
    // The tank car of the record being stored, for a calibration message.
    MeasuredRecord storing_;
    bool storingRecord_ = false;
    bool resumeFileFailureSaid_ = false;
    ExchangePace pace_{QStringLiteral("Прочитано")};
    QElapsedTimer clock_;  // since the progress of this run of the reading was first shown
};

ReadTaskWindow *read_task_window();
// "&Чтение данных по заданиям из ПУ".
void show_task_reading();

} // namespace zire::transfer
