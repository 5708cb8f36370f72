// Writing a task into the console: the window and the order of its exchanges.
#include "write_task_window.h"

#include "console_task.h"
#include "exchange.h"
#include "messages.h"
#include "oplog.h"
#include "paths.h"
#include "startup_files.h"
#include "state.h"
#include "tick_profile.h"
#include "widgets.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using zire::ui::named;

namespace zire::transfer {

namespace {

// Each text below is shown either in statusLabel while a step waits for the console or in a
// message box when a write ends.
const QString checking_text = QStringLiteral("ЖДИТЕ! Идет проверка наличия данных!");
const QString attributes_text = QStringLiteral("ЖДИТЕ! Идет загрузка атрибутов задания!");
const QString wrong_mode_text = QStringLiteral("Проверьте пульт!Выставлен неверный режим  !");
const QString bad_format_text = QStringLiteral("Неверный формат посылки!");
// Shown when an answer to a record has failed five times in a row, just before breakOff keeps the
// point where a continuation can start.
const QString given_up_text = QStringLiteral("При передачи данных произошла ошибка ! Попробуйте повторить!");
// The states in which a task may be the one the console holds unfinished.
const QString unfinished_states = QStringLiteral("PRIZN<3");

// Status text while record n is on the line, where n counts from 1 as on the wire; for example,
// loading_record_text(3) is shown while the third tank car is written.
QString loading_record_text(int n)
{
    return QStringLiteral("ЖДИТЕ!Идет загрузка записи ") + QString::number(n) + QStringLiteral(" задания");
}

// Fills the list's kind column: TIP_BD 1 and 2 get short letters, any other value is shown as
// stored, and a null TIP_BD leaves the cell empty.
QString kind_text(const QSqlRecord &r)
{
    if (r.isNull(QStringLiteral("TIP_BD")))
        return {};
    switch (ui::int_of(r, QStringLiteral("TIP_BD"))) {
    case 1: return QStringLiteral("С.");
    case 2: return QStringLiteral("О.");
    default: return text_of(r, QStringLiteral("TIP_BD"));
    }
}

// The console and dipstick of the link, as the write's log lines name them.
QString link_text()
{
    // Ends with ".\n", so it closes the log line that startWrite or continueWrite opens.
    return QStringLiteral(",аддр.ПУ-") + QString::number(state.link.console.address)
        + QStringLiteral(",№ метршт-") + QString::number(state.link.dipstick.number)
        + QStringLiteral(",верс.ПУ-") + QString::number(state.link.dipstick.version) + QStringLiteral(".\n");
}

// Both are references into settings.write_resume, so assigning through them changes the pair that
// save_write_resume writes to FWrTTN.dat. A task of 0 means there is nothing to continue.
int &halted_record() { return settings.write_resume[0]; }
int &halted_task() { return settings.write_resume[1]; }

} // namespace

// Builds the widgets, timers, runners and connections without reading the database; the task list
// is filled by prepareToShow.
WriteTaskWindow::WriteTaskWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_puskTTN"), parent)
{
    setWindowTitle(QStringLiteral("Загрузка задания в ПУ"));
    promptLabel = named<QLabel>("Label1", QStringLiteral("Выберите № задания и нажмите < Загрузить >"), this);
    taskCaption = named<QLabel>("Label2", QStringLiteral("Задание № :"), this);
    taskNumberLabel = named<QLabel>("Label3", this);
    statusLabel = named<QLabel>("Label4", this);
    statusLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    progressBar = named<QProgressBar>("writeProgress", this);
    progressBar->setTextVisible(true);
    // It is shown by beginWrite and hidden again by stopWrite and prepareToShow.
    progressBar->hide();
    taskList = new ui::RowList(QStringLiteral("DBGrid1"),
        {{QStringLiteral("№ задания"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("NUMTTN")); }},
         {QStringLiteral("Кол-во цистерн(записей)"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("KOL_TC")); }},
         {QStringLiteral("Вид"), kind_text}},
        this);
    tankCarList = new ui::RowList(QStringLiteral("DBGrid2"),
        {{QStringLiteral("№ цистерны"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("NUM_TC")); }},
         {QStringLiteral("Тип цистерны"), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("TIP_TC")); }},
         {QStringLiteral("Тип топлива "), [](const QSqlRecord &r) { return text_of(r, QStringLiteral("NAMENP")); }}},
        this);
    loadButton = named<QPushButton>("Button1", QStringLiteral("Загрузить"), this);
    continueButton = named<QPushButton>("Button3", QStringLiteral("Продолжить загрузку"), this);
    exitButton = named<QPushButton>("Button2", QStringLiteral("Выход"), this);

    // Precise timers: a coarse one may fire 5 % late, and every exchange waits on them.
    questionTimer = new QTimer(this);
    questionTimer->setObjectName(QStringLiteral("Timer2"));
    questionTimer->setTimerType(Qt::PreciseTimer);
    recordTimer = new QTimer(this);
    recordTimer->setObjectName(QStringLiteral("Timer1"));
    recordTimer->setTimerType(Qt::PreciseTimer);
    // questionRunner carries only the first question of a new write. recordRunner carries the
    // attributes, the question of a continuation and every record, so each has its own timer and
    // its own finished handler.
    questionRunner = new ExchangeRunner(questionTimer, this);
    recordRunner = new ExchangeRunner(recordTimer, this);
    // The next request goes out as soon as an answer is judged: only the
    // line's own waits set the pace of a write.
    questionRunner->setSendAtOnce(true);
    recordRunner->setSendAtOnce(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(promptLabel, 0, 0, 1, 3);
    auto *number_row = new QHBoxLayout;
    number_row->addWidget(taskCaption);
    number_row->addWidget(taskNumberLabel);
    number_row->addStretch(1);
    grid->addLayout(number_row, 1, 0, 1, 3);
    grid->addWidget(taskList, 2, 0, 1, 3);
    grid->addWidget(tankCarList, 3, 0, 1, 3);
    grid->addWidget(statusLabel, 4, 0, 1, 3);
    grid->addWidget(progressBar, 5, 0, 1, 3);
    grid->addWidget(loadButton, 6, 0);
    grid->addWidget(continueButton, 6, 1);
    grid->addWidget(exitButton, 6, 2);
    resize(560, 560);

    connect(loadButton, &QPushButton::clicked, this, &WriteTaskWindow::startWrite);
    connect(continueButton, &QPushButton::clicked, this, &WriteTaskWindow::continueWrite);
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
    // While a write is under way, tankCarList holds records_ and its cursor follows the record on
    // the line, so moving in the task list must not reload it.
    connect(taskList, &ui::RowList::cursorMoved, this, [this] {
        if (!writing())
            showTankCarsOfTaskRow();
    });
    // Each handler checks phase_, so an answer that arrives after a write has stopped is only
    // logged.
    connect(questionRunner, &ExchangeRunner::finished, this, &WriteTaskWindow::questionAnswered);
    connect(recordRunner, &ExchangeRunner::finished, this, &WriteTaskWindow::recordAnswered);
    // Ending the application closes no window: its timers must stop all the same.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WriteTaskWindow::stopTimers);
}

// A full reset each time the window opens: both timers stop and take settings.main_interval, the
// phase goes to Idle and the list is reread. Continuing is offered only if FWrTTN.dat names a
// halted task.
void WriteTaskWindow::prepareToShow()
{
    questionTimer->stop();
    recordTimer->stop();
    questionTimer->setInterval(settings.main_interval);
    recordTimer->setInterval(settings.main_interval);
    phase_ = Phase::Idle;
    setStatus({});
    progressBar->hide();
    showTaskList();
    loadButton->setEnabled(true);
    taskList->setEnabled(true);
    continueButton->setEnabled(halted_task() != 0);
    taskList->setFocus();
}

// Stopping the timers also ends a write under way, through stopWrite. The halted pair in settings
// is left as it is.
void WriteTaskWindow::afterClose()
{
    stopTimers();
    taskList->clear();
    tankCarList->clear();
    records_.clear();
}

void WriteTaskWindow::stopTimers()
{
    questionTimer->stop();
    recordTimer->stop();
    // Nothing more is needed when idle; otherwise stopWrite resets the buttons and emits
    // writeStopped.
    if (!writing())
        return;
    setStatus({});
    stopWrite();
}

// With stand_on, the cursor is placed on the row whose NUMTTN equals it; completeWrite uses this
// to stay on the task just written. If the query fails, the list is emptied, so the tank-car list
// below is cleared as well.
void WriteTaskWindow::showTaskList(std::optional<int> stand_on)
{
    try {
        const Rows rows = tasks_to_write();
        if (stand_on)
            taskList->load(rows, QStringLiteral("NUMTTN"), *stand_on);
        else
            taskList->load(rows);
    } catch (const DbError &e) {
        taskList->clear();
        ui::show_message(db_problem_message(e.text()));
    }
    showTankCarsOfTaskRow();
}

void WriteTaskWindow::showTankCarsOfTaskRow()
{
    const QSqlRecord *row = taskList->current();
    // No current row (an empty list or a failed query) clears both the tank cars and the number
    // label.
    if (!row) {
        tankCarList->clear();
        taskNumberLabel->clear();
        return;
    }
    const int task = ui::int_of(*row, QStringLiteral("NUMTTN"));
    taskNumberLabel->setText(text_of(*row, QStringLiteral("NUMTTN")));
    try {
        tankCarList->load(tank_cars_to_write(task));
    } catch (const DbError &e) {
        tankCarList->clear();
        ui::show_message(db_problem_message(e.text()));
    }
}

void WriteTaskWindow::standOnTask(int task)
{
    // This is ignored during a write, and when the task is not in the list, so the cursor and tank
    // cars stay as they were.
    if (writing() || !taskList->locate(QStringLiteral("NUMTTN"), task))
        return;
    showTankCarsOfTaskRow();
}

// A fresh write from record 1. First comes the question of which task the console holds
// (Phase::Question on questionRunner); judgeQuestion then sends the attributes and the records
// follow on recordRunner.
void WriteTaskWindow::startWrite()
{
    const QSqlRecord *row = taskList->current();
    if (writing() || !row)
        return;
    resumeFileFailureSaid_ = false;
    continueButton->setEnabled(false);
    // A new write forgets any halted write, so that one can no longer be continued, even after a
    // restart.
    keepResume(0, 0);
    write_resume_ = false;
    const int count = ui::int_of(*row, QStringLiteral("KOL_TC"));
    const int kind = ui::int_of(*row, QStringLiteral("TIP_BD"));
    write_log(QStringLiteral("Запись задания № ") + taskNumberLabel->text() + QStringLiteral(",кол-во записей - ")
              + QString::number(count) + QStringLiteral(",тип БД- ") + QString::number(kind) + link_text());
    write_retries_ = 0;
    setStatus(checking_text);
    write_kind_ = kind;
    write_task_ = ui::int_of(*row, QStringLiteral("NUMTTN"));
    write_count_ = count;
    write_step_ = 0;
    beginWrite(Phase::Question);
    questionRunner->run(request_task_attributes);
    write_log(QStringLiteral("recive_comm43().\n"));
}

void WriteTaskWindow::continueWrite()
{
    // Requires a non-empty list; the task and record to continue come only from the halted pair.
    if (writing() || taskList->isEmpty() || halted_task() == 0)
        return;
    const int task = halted_task();
    // A kept record of 0 means starting from the first record. For example, a pair of (3, 120)
    // continues task 120 with record 3, at row 2 of records_.
    const int step = halted_record() == 0 ? 1 : halted_record();
    resumeFileFailureSaid_ = false;
    try {
        const std::optional<QSqlRecord> row = task_to_write(task);
        if (!row) {
            // The task is gone: nothing is left to continue.
            keepResume(0, 0);
            continueButton->setEnabled(false);
            return;
        }
        write_kind_ = ui::int_of(*row, QStringLiteral("TIP_BD"));
        write_count_ = ui::int_of(*row, QStringLiteral("KOL_TC"));
        // locate only moves the cursor; the label is updated only when the task is found in the
        // list.
        if (taskList->locate(QStringLiteral("NUMTTN"), task))
            taskNumberLabel->setText(QString::number(task));
        // Loads the task's tank cars and places record_row_ on the record to resend before the
        // question goes out. A DbError here stops the continuation before any exchange.
        openRecords(task, step);
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
        return;
    }
    write_resume_ = true;
    write_log(QStringLiteral("Продолжение записи задания № ") + QString::number(task) + link_text());
    write_retries_ = 0;
    setStatus(checking_text);
    write_task_ = task;
    write_step_ = step;
    // The continuation's question goes on recordRunner in Phase::ResumeQuestion, so its answer is
    // judged by judgeRecord. The attributes are not sent again: a good answer goes straight on to
    // record write_step_.
    beginWrite(Phase::ResumeQuestion);
    recordRunner->run(request_task_attributes);
    write_log(QStringLiteral("recive_comm43().\n"));
}

// write_resume_, write_step_ and write_count_ must already be set. A continuation starts the pace
// with write_step_ - 1 records done; for example, step 3 counts 2 of them as done.
void WriteTaskWindow::beginWrite(Phase first)
{
    phase_ = first;
    loadButton->setEnabled(false);
    continueButton->setEnabled(false);
    taskList->setEnabled(false);
    clock_.start();
    pace_.start(write_resume_ ? write_step_ - 1 : 0, write_count_, 0);
    showProgress();
    progressBar->show();
}

// Every way a write ends goes through here. records_ and the halted pair are left as they are, and
// the continue button follows the halted task.
void WriteTaskWindow::stopWrite()
{
    phase_ = Phase::Idle;
    questionTimer->stop();
    recordTimer->stop();
    loadButton->setEnabled(true);
    taskList->setEnabled(true);
    continueButton->setEnabled(halted_task() != 0);
    progressBar->hide();
    emit writeStopped();
}

void WriteTaskWindow::setStatus(const QString &text) { statusLabel->setText(text); }

void WriteTaskWindow::showProgress()
{
    // The floor of 1 keeps a zero total from giving a 0..0 range, which QProgressBar draws as a
    // busy indicator.
    progressBar->setRange(0, std::max(pace_.total(), 1));
    progressBar->setValue(pace_.done());
    progressBar->setFormat(pace_.text());
}

// Sets both settings values, then tries to save them. A failed save is reported only once per
// write, because resumeFileFailureSaid_ is reset only by startWrite and continueWrite.
void WriteTaskWindow::keepResume(int record, int task)
{
    halted_record() = record;
    halted_task() = task;
    if (save_write_resume() || resumeFileFailureSaid_)
        return;
    // Once a write: the file is written after every record.
    resumeFileFailureSaid_ = true;
    // No tick runs inside a message box: the record on the line waits.
    const bool asking = questionTimer->isActive();
    const bool recording = recordTimer->isActive();
    questionTimer->stop();
    recordTimer->stop();
    ui::show_message(QStringLiteral("Не удалось записать файл ") + data_file(QStringLiteral("FWrTTN.dat"))
                     + QStringLiteral("! Прерванную загрузку нельзя будет продолжить после перезапуска программы."));
    // Only the timers that were running are restarted, so a stopped write does not start ticking
    // again.
    if (asking)
        questionTimer->start();
    if (recording)
        recordTimer->start();
}

void WriteTaskWindow::logExchange(const char *timer, const ExchangeResult &result)
{
    const QString name = QLatin1String(timer);
    write_log(name + QStringLiteral(" StatusPO.Err = ") + QString::number(result.err) + QLatin1Char(' ') + name
              + QStringLiteral(" StatusPO.ErrPO = ") + QString::number(result.status_byte) + QStringLiteral(".\n"));
}

void WriteTaskWindow::questionAnswered(const ExchangeResult &result)
{
    logExchange("Timer2", result);
    // Answers to the question are judged only in Phase::Question; one arriving later is only
    // logged.
    if (phase_ != Phase::Question)
        return;
    // A DbError can come from match_console_task, remove_unfinished_task or openRecords; the write
    // stops, and nothing has been sent beyond the question.
    try {
        judgeQuestion(result);
    } catch (const DbError &e) {
        setStatus({});
        stopWrite();
        ui::show_message(db_problem_message(e.text()));
    }
}

void WriteTaskWindow::recordAnswered(const ExchangeResult &result)
{
    logExchange("Timer1", result);
    if (phase_ != Phase::Attributes && phase_ != Phase::ResumeQuestion && phase_ != Phase::Records)
        return;
    try {
        judgeRecord(result);
    } catch (const DbError &e) {
        // FWrTTN.dat names the first record not yet marked: a continuation starts there.
        setStatus({});
        stopWrite();
        ui::show_message(db_problem_message(e.text()));
    }
}

void WriteTaskWindow::judgeQuestion(const ExchangeResult &result)
{
    // A wrong mode or a bad format stops the write at once. Any other failure asks the question
    // again, up to 4 times: the fifth failure in a row takes write_retries_ to 5, and the write
    // gives up.
    if (!result.ok()) {
        if (result.status_byte == status_wrong_mode || result.status_byte == status_bad_format) {
            ui::show_message(result.status_byte == status_wrong_mode ? wrong_mode_text : bad_format_text);
            setStatus({});
            stopWrite();
            return;
        }
        if (++write_retries_ > 4) {
            setStatus({});
            ui::show_message(QStringLiteral("Ошибка при передаче данных!"));
            stopWrite();
            return;
        }
        questionRunner->run(request_task_attributes);
        return;
    }
    write_retries_ = 0;
    const TaskAttributes &held = result.replies.task;
    // An SDB of 0 in the answer goes straight to the attributes, with no lookup of NTTN in the
    // database.
    if (held.SDB == 0) {
        setStatus(attributes_text);
        write_log(QStringLiteral("recive_comm44.\n"));
        openRecords(write_task_, 1);
        sendAttributes();
        return;
    }
    setStatus({});
    // The console's number is looked up among the tasks with PRIZN<3. Several matches stop the
    // write, because it cannot tell which task should be removed.
    const ConsoleTaskMatch match = match_console_task(held.NTTN, unfinished_states);
    if (match.ambiguous()) {
        ui::show_message(ambiguous_task_message());
        stopWrite();
        return;
    }
    if (!match.found()) {
        // The console holds a task this database does not hold, or holds as finished.
        setStatus(attributes_text);
        openRecords(write_task_, 1);
        sendAttributes();
        return;
    }
    const QString held_number = QString::number(match.number);
    const bool overwrite = ui::ask_yes_no(QStringLiteral("На пульте находиться незавершенное задание № ") + held_number
                                          + QStringLiteral(".Удалять его?"));
    write_log(QStringLiteral("Обнаружено  незавершенное задание № ") + held_number + QStringLiteral(".\n"));
    if (!overwrite) {
        ui::show_message(QStringLiteral("Для завершения задания № ") + held_number
                         + QStringLiteral(" надо либо его снять(Задание->Просмотр),либо забрать показания(чтениеБД)"));
        write_log(QStringLiteral("Оставили  незавершенное задание № ") + held_number
                  + QStringLiteral(".Отказ от записи задания №") + QString::number(write_task_) + QStringLiteral(".\n"));
        setStatus({});
        stopWrite();
        return;
    }
    // If the unfinished task is the very task being written, it is not removed: it is written
    // again from record 1.
    if (match.number != write_task_) {
        write_log(QStringLiteral("Сняли незавершенное задание № ") + held_number + QStringLiteral(".\n"));
        remove_unfinished_task(match.number);
    }
    setStatus(attributes_text);
    write_log(QStringLiteral("recive_comm44.\n"));
    openRecords(write_task_, 1);
    sendAttributes();
}

void WriteTaskWindow::openRecords(int task, int stand_on_record)
{
    records_ = tank_cars_to_write(task);
    // The record number counts from 1 and the row from 0, with a floor of 0. For example, both 1
    // and 0 give row 0.
    record_row_ = std::max(stand_on_record - 1, 0);
    tankCarList->load(records_);
    tankCarList->setCurrentRow(record_row_);
}

// write_step_ becomes 1, so judgeRecord takes the next answer as the answer to the attributes (r =
// 0), and a good answer sends record 1.
void WriteTaskWindow::sendAttributes()
{
    phase_ = Phase::Attributes;
    recordRunner->run([this] {
        request_write_task_attributes(quint8(write_kind_), quint16(console_task_number(write_task_)),
                                      quint8(write_count_));
    });
    // The held-task fields of last_replies() are zeroed once the attributes request goes out.
    TaskAttributes &held = last_replies().task;
    held.SDB = held.NTTN = held.NDB = 0;
    write_retries_ = 0;
    write_step_ = 1;
}

void WriteTaskWindow::sendRecord(int n)
{
    // n is the record number sent on the wire, and record_row_ is the row in records_ that carries
    // it. A retry resends the same row, because record_row_ advances only when an answer confirms
    // a record.
    if (record_row_ < 0 || record_row_ >= records_.size()) {
        // Fewer tank cars than the task's count: a product row was deleted
        // under one of them, so the join lost it.
        setStatus({});
        stopWrite();
        ui::show_message(QStringLiteral("Не найдена цистерна записи ") + QString::number(n)
                         + QStringLiteral(" задания № ") + QString::number(write_task_) + QLatin1Char('!'));
        return;
    }
    const TankCarOnWire car = tank_car_on_wire(records_[record_row_]);
    recordRunner->run([&] { request_write_record(quint8(n), car.number, car.type, car.product); });
}

void WriteTaskWindow::judgeRecord(const ExchangeResult &result)
{
    // For example, after sendAttributes sets write_step_ to 1, r is 0; after record 1 goes out,
    // write_step_ is 2 and r is 1. In Phase::ResumeQuestion, r is the continued step minus 1, not
    // a record that was sent.
    const int r = write_step_ - 1; // the record this answer was for; 0 for the attributes
    const QString step = QString::number(r);
    if (!result.ok()) {
        // A wrong mode or a bad format is not retried; breakOff keeps the failed record for a
        // continuation when it can.
        if (result.status_byte == status_wrong_mode) {
            ui::show_message(wrong_mode_text);
            write_log(QStringLiteral("Выставлен неверный режим.Шаг - ") + step + QStringLiteral(".\n"));
            setStatus({});
            breakOff(r);
            return;
        }
        if (result.status_byte == status_bad_format) {
            ui::show_message(bad_format_text);
            setStatus({});
            write_log(QStringLiteral("Неверный формат посылки.Шаг - ") + step + QStringLiteral(".\n"));
            breakOff(r);
            return;
        }
        ++write_retries_;
        if (write_retries_ <= 4 && phase_ == Phase::ResumeQuestion) {
            // The question of a continuation is asked again, never a record.
            setStatus(checking_text);
            recordRunner->run(request_task_attributes);
            return;
        }
        // A record answer that failed is resent as the same record, up to 4 times.
        if (write_retries_ <= 4 && r >= 1) {
            setStatus(loading_record_text(r));
            sendRecord(r);
            return;
        }
        // A failed answer to the attributes (r = 0) ends the write at its first failure, with no
        // retry and nothing kept for a continuation.
        if (write_retries_ <= 4) {
            ui::show_message(QStringLiteral("Произошла ошибка при записи атрибутов задания! Повторите загрузку!"));
            setStatus({});
            write_log(QStringLiteral("Произошла ошибка при записи атрибутов задания! Повторите загрузку.\n"));
            stopWrite();
            return;
        }
        setStatus({});
        ui::show_message(given_up_text);
        write_log(QStringLiteral("Ошибка при передаче данных .Шаг - ") + step + QStringLiteral(".\n"));
        breakOff(r);
        return;
    }

    if (phase_ == Phase::ResumeQuestion) {
        const TaskAttributes &held = result.replies.task;
        // The console must still hold the halted task as a started task; anything else refuses the
        // continuation and undoes its partial marks.
        if (held.SDB == 0 || held.NTTN != console_task_number(halted_task())) {
            refuseContinuation();
            return;
        }
        if (match_console_task(held.NTTN, unfinished_states).ambiguous()) {
            ui::show_message(ambiguous_task_message());
            setStatus({});
            stopWrite();
            return;
        }
    }
    write_retries_ = 0;
    const bool confirmed = phase_ == Phase::Records;
    // Saved before record_row_ advances: the row and record number that recordConfirmed marks and
    // keeps.
    const int confirmed_row = record_row_;
    const int next = write_step_;
    if (confirmed)
        ++record_row_;
    // Trace with a count of 5: the answer to record 5 leaves write_step_ at 6, so there are no
    // more records; record 5 is marked and the write completes. A continuation whose step is
    // beyond the count also completes here, with no record sent.
    const bool more = write_step_ <= write_count_;
    if (more) {
        // The pace of the records counts from the first of them.
        if (!confirmed)
            pace_.start(pace_.done(), write_count_, clock_.elapsed());
        // The next record goes out first: marking the confirmed one takes
        // the database's time while the console prepares its answer.
        phase_ = Phase::Records;
        setStatus(loading_record_text(write_step_));
        sendRecord(write_step_);
        ++write_step_;
    }
    // This comes after the next send, so a DbError from marking stops a write whose next record is
    // already on the line.
    if (confirmed)
        recordConfirmed(confirmed_row, next);
    if (!more)
        completeWrite();
}

void WriteTaskWindow::recordConfirmed(int row, int next_record)
{
    // The car is marked by its NUM_TC within the task.
    mark_tank_car_written(write_task_, records_[row].value(QStringLiteral("NUM_TC")).toString());
    tick_profile::mark("store");
    // The cursor moves to the row of the record now on the line, but no further than the last row.
    tankCarList->setCurrentRow(std::min(row + 1, int(records_.size()) - 1));
    tick_profile::mark("grid");
    // Where a continuation goes on should the program end before the next answer.
    keepResume(next_record, write_task_);
    tick_profile::mark("resume file");
    // Called after pace_ was restarted at the first record, so the questions and the attributes do
    // not count in the pace of the records.
    pace_.recordDone(clock_.elapsed());
    showProgress();
}

void WriteTaskWindow::completeWrite()
{
    // The task is written in the database before the operator reads the
    // box, which may stay open for a long time.
    const QString number = QString::number(write_task_);
    setStatus({});
    // The task is stamped with the console and dipstick keys of the current link and the local
    // time.
    mark_task_written(write_task_, state.link.console.key, state.link.dipstick.key, QDateTime::currentDateTime());
    write_log(QStringLiteral("Загрузка задания № ") + number + QStringLiteral(" закончена.\n"));
    records_.clear();
    write_resume_ = false;
    // The halted pair is cleared before stopWrite, so the continue button ends up disabled.
    keepResume(0, 0);
    stopWrite();
    // A written task stays in tasks_to_write, so the cursor can be placed back on it.
    showTaskList(write_task_);
    ui::show_message(QStringLiteral("Загрузка задания № ") + number + QStringLiteral(" закончена"));
}

void WriteTaskWindow::refuseContinuation()
{
    // Read before keepResume(0, 0) clears it, so the undo reaches the halted task.
    const int task = halted_task();
    write_resume_ = false;
    ui::show_message(QStringLiteral("Продолжение невозможно!В ПУ загружено задание с др.номером!"));
    continueButton->setEnabled(false);
    undo_partial_write(task);
    keepResume(0, 0);
    setStatus({});
    stopWrite();
}

void WriteTaskWindow::breakOff(int r)
{
    // A continuation whose question failed keeps the record it was to go on with.
    if (r >= 2 && phase_ != Phase::ResumeQuestion) {
        write_resume_ = false;
        keepResume(r, write_task_);
    }
    stopWrite();
}

WriteTaskWindow *write_task_window()
{
    // Created on first use with no parent and never deleted, so it lives until the program ends;
    // aboutToQuit stops its timers.
    static WriteTaskWindow *instance = new WriteTaskWindow;
    return instance;
}

void show_write_task() { write_task_window()->showModal(); }

} // namespace zire::transfer
