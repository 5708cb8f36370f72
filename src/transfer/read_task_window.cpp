// The reading window: the attributes reply, the records one by one, the end
// of the reading, and the hand-over to the removal.
#include "read_task_window.h"

#include "add_product_window.h"
#include "console_task.h"
#include "exchange.h"
#include "measurements_export.h"
#include "messages.h"
#include "oplog.h"
#include "paths.h"
#include "read_task_store.h"
#include "tick_profile.h"
#include "startup_files.h"
#include "state.h"
#include "text1251.h"
#include "volume.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>

#include <cstring>

namespace zire::transfer {

using ui::named;

namespace {

ui::RowList::Column column(const char *title, const char *field)
{
    // The field name is captured once, and each row is shown through text_of.
    return {QString::fromUtf8(title), [f = QString::fromLatin1(field)](const QSqlRecord &r) { return text_of(r, f); }};
}

// A measured figure as the table holds it (three decimals at most), without
// the binary fraction a double adds: 797.8, not 797.8000000000001.
ui::RowList::Column figure_column(const char *title, const char *field)
{
    return {QString::fromUtf8(title), [f = QString::fromLatin1(field)](const QSqlRecord &r) {
                if (r.isNull(f))
                    return QString();
                // Three decimals, then trailing zeros and the dot are cut. 797.8 becomes "797.800"
                // and then "797.8"; 12.0 becomes "12"; -0.0001 becomes "-0", which is shown as
                // "0".
                QString t = QString::number(r.value(f).toDouble(), 'f', 3);
                while (t.endsWith(QLatin1Char('0')))
                    t.chop(1);
                if (t.endsWith(QLatin1Char('.')))
                    t.chop(1);
                return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
            }};
}

QString console_text(const char *bytes, std::size_t size)
{
    // The console's fixed-size fields may fill their whole size without a zero byte, so strnlen
    // stops at the field size before the bytes are decoded as CP1251.
    return from_cp1251(QByteArray(bytes, int(strnlen(bytes, size))));
}

QString now_hhnn() { return QTime::currentTime().toString(QStringLiteral("hh:mm")); }

// The state of a task whose attributes the console reports.
const QString task_states = QStringLiteral("(PRIZN<3) and (PRIZN>0)");

} // namespace

// The reading runs on Timer1 through runner_, and the removal runs on Timer2, so each has its own
// timer.
ReadTaskWindow::ReadTaskWindow(QWidget *parent)
    : ZDialog(QStringLiteral("TF_readTTN"), parent),
      readingTimer(named<QTimer>("Timer1", this)),
      removalTimer(named<QTimer>("Timer2", this)),
      runner_(readingTimer, this)
{
    setWindowTitle(QStringLiteral("Чтение данных из ПУ"));
    escCloses_ = false;

    statusLabel = named<QLabel>("Label1", this);
    lastReadingCaption = named<QLabel>("Label2", QStringLiteral("Последний прием :"), this);
    taskNumberCaption = named<QLabel>("Label9", QStringLiteral("№ задания :"), this);
    taskNumberLabel = named<QLabel>("Label10", this);
    dateCaption = named<QLabel>("Label3", QStringLiteral("Дата :"), this);
    dateLabel = named<QLabel>("Label4", this);
    timeCaption = named<QLabel>("Label5", QStringLiteral("Время :"), this);
    timeLabel = named<QLabel>("Label6", this);
    countCaption = named<QLabel>("Label7", QStringLiteral("Кол-во записей :"), this);
    countLabel = named<QLabel>("Label8", this);
    resultList = new ui::RowList(QStringLiteral("DBGrid1"),
        {column("№ записи", "NUM_Z"), column("№ цистерны", "NUM_TC"), column("Тип цистерны", "TIP_TC"),
         column("Тип НП", "NAMENP"), figure_column("Уровень", "HF"), figure_column("Уровень ПВ", "HW"),
         figure_column("Темп.", "T"), figure_column("Плотность", "P"), column("Примечание", "ERRORS")},
        this);
    readButton = named<QPushButton>("Button1", QStringLiteral("Читать"), this);
    continueButton = named<QPushButton>("Button2", QStringLiteral("Продолжить чтение"), this);
    progressBar = named<QProgressBar>("readProgress", this);
    progressBar->hide();

    auto *lastReading = new QHBoxLayout;
    lastReading->addWidget(lastReadingCaption);
    // Each caption and value of the last reading follows a 16-pixel gap.
    for (auto [caption, value] : {std::pair{taskNumberCaption, taskNumberLabel}, std::pair{dateCaption, dateLabel},
                                  std::pair{timeCaption, timeLabel}, std::pair{countCaption, countLabel}}) {
        lastReading->addSpacing(16);
        lastReading->addWidget(caption);
        lastReading->addWidget(value);
    }
    lastReading->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(readButton);
    buttons->addWidget(continueButton);
    buttons->addStretch();
    auto *page = new QVBoxLayout(this);
    page->addWidget(statusLabel);
    page->addWidget(progressBar);
    page->addLayout(lastReading);
    page->addWidget(resultList);
    page->addLayout(buttons);
    resize(900, 480);

    // The removal writes into this window's status line.
    removal_ = new ConsoleRemoval(removalTimer, [this](const QString &text) { statusLabel->setText(text); }, this);

    // The product prompt is held as a function object that opens the add-product window for the
    // console's code.
    askProduct_ = [this](const QString &code) { return ask_product_code(code, this); };

    connect(readButton, &QPushButton::clicked, this, &ReadTaskWindow::startReading);
    connect(continueButton, &QPushButton::clicked, this, &ReadTaskWindow::continueReading);
    // Each request leaves at once: only the line's own waits pace the reading.
    runner_.setSendAtOnce(true);
    connect(&runner_, &ExchangeRunner::finished, this, &ReadTaskWindow::exchangeFinished);
    // A quit ends no window with a close event: the timers stop here too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ReadTaskWindow::stopTimers);
}

// Opening ---------------------------------------------------------------------

void ReadTaskWindow::prepareToShow()
{
    // Both timers take the configured interval again each time the window is shown.
    readingTimer->setInterval(settings.main_interval);
    removalTimer->setInterval(settings.main_interval);
    hideProgress();
    loadResults();
    // The cursor stands on the first row after loading: the latest reading.
    dateLabel->clear();
    timeLabel->clear();
    countLabel->clear();
    taskNumberLabel->clear();
    if (const QSqlRecord *first = resultList->current()) {
        dateLabel->setText(first->value(QStringLiteral("DATE1")).toDate().toString(QStringLiteral("dd:MM:yy")));
        timeLabel->setText(text_of(*first, QStringLiteral("TIME1")));
        countLabel->setText(text_of(*first, QStringLiteral("KOL_TC")));
        taskNumberLabel->setText(text_of(*first, QStringLiteral("NUMTTN")));
    }
    statusLabel->clear();
    // The resume record holds step, count, processed, task and kind, in that order. A non-zero
    // task means an interrupted reading can be continued, so its values are loaded into reading_.
    const auto &r = settings.read_resume;
    if (r[3] != 0) {
        continueButton->setEnabled(true);
        reading_.step = r[0];
        reading_.count = r[1];
        reading_.processed = r[2];
        reading_.task = r[3];
        reading_.kind = r[4];
    } else {
        continueButton->setEnabled(false);
    }
}

void ReadTaskWindow::afterClose()
{
    // A reading under way simply stops; what was stored stays, and so does
    // the resume record written after each stored record.
    stopTimers();
}

void ReadTaskWindow::stopTimers()
{
    readingTimer->stop();
    removal_->stop();
    hideProgress();
}

void ReadTaskWindow::loadResults()
{
    resultList->clear();
    try {
        // This PC's reading: the one going on or last done here, the one to
        // continue, else the latest stored.
        qint32 task = reading_.task != 0 ? reading_.task : settings.read_resume[3];
        if (task == 0)
            task = latest_read_task();
        resultList->load(read_results(task));
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

// Starting --------------------------------------------------------------------

void ReadTaskWindow::startReading()
{
    // A removal still running on the other timer stops first. The resume record is cleared, so a
    // fresh reading cannot be continued as an older one.
    removal_->stop();
    resumeFileFailureSaid_ = false;
    reading_.retries = 0;
    reading_.resume_at = 0;
    reading_.continued = false;
    continueButton->setEnabled(false);
    clearResume();
    hideProgress();
    resultList->clear();
    write_log(QStringLiteral("Чтение данных из ПУ.recive_comm43().Адрес ПУ-%1,№ метршт.-%2,Версия ПУ.%3.\n")
                  .arg(state.link.console.address)
                  .arg(state.link.dipstick.number)
                  .arg(state.link.dipstick.version));
    runner_.run(request_task_attributes);
    // Step 1 marks the next reply as the task attributes.
    reading_.step = 1;
    reading_.processed = 1;
    statusLabel->setText(QStringLiteral("ЖДИТЕ! Идет чтение атрибутов задания!"));
}

void ReadTaskWindow::continueReading()
{
    removal_->stop();
    resumeFileFailureSaid_ = false;
    const auto &r = settings.read_resume;
    reading_.retries = 0;
    reading_.resume_mode = true;
    reading_.date = QDate::currentDate();
    // A saved step of 0 counts as 1. resume_at starts at the saved step, so the progress shows the
    // records already done, and continued makes recordReplied check for rows stored before the
    // break.
    reading_.step = r[0] != 0 ? r[0] : 1;
    reading_.count = r[1];
    reading_.processed = r[2];
    reading_.task = r[3];
    reading_.kind = r[4];
    reading_.time = now_hhnn();
    reading_.resume_at = reading_.step;
    reading_.continued = true;
    write_log(QStringLiteral("Продолжение чтения данных из ПУ.recive_comm43().Адрес ПУ-%1,№ метршт.-%2,Версия ПУ.%3"
                             ",№ ТТН-%4,Шаг - %5.\n")
                  .arg(state.link.console.address)
                  .arg(state.link.dipstick.number)
                  .arg(state.link.dipstick.version)
                  .arg(reading_.task)
                  .arg(reading_.step));
    // A continuation first asks for the attributes again, to check that the console still holds
    // the same task.
    runner_.run(request_task_attributes);
    statusLabel->setText(QStringLiteral("ЖДИТЕ! Идет чтение атрибутов задания!"));
}

// A tick that finished an exchange ----------------------------------------------

void ReadTaskWindow::exchangeFinished(const ExchangeResult &result)
{
    if (!result.ok()) {
        exchangeFailed(result);
        return;
    }
    reading_.retries = 0;
    // Each reply's database work runs inside databaseWork. A database or calibration error there
    // stops the reading and keeps the resume record.
    databaseWork([&] {
        // At step 1, or while a continuation still waits for the attributes, the reply is read as
        // task attributes.
        if (reading_.step == 1 || (reading_.step > 1 && reading_.resume_mode)) {
            if (attributesReplied(result.replies.task) == Next::Stop)
                return;
            nextRecordOrEnd();
            return;
        }
        // The next record is asked before this one is stored: storing runs
        // while the console gets its answer ready, not on the line's time.
        const MeasuredRecord record = result.replies.record;
        // requestRecord has already moved step one past the record that replied: step 3 means
        // record 2. The record is the last when count is below step, for example count 2 and step
        // 3.
        const int k = reading_.step - 1;
        const bool last = reading_.count < reading_.step;
        if (!last)
            requestRecord();
        recordReplied(k, record);
        if (last)
            endReading();
    });
}

ReadTaskWindow::Next ReadTaskWindow::attributesReplied(const TaskAttributes &a)
{
    // SDB 0 means the console reports no task, so the resume record is cleared as well.
    if (a.SDB == 0) {
        statusLabel->clear();
        ui::show_message(QStringLiteral("Нет информации"));
        write_log(QStringLiteral("Нет информации.AnswReadAtrZad.SDB = 0.\n"));
        continueButton->setEnabled(false);
        clearResume();
        return Next::Stop;
    }
    if (reading_.step > 1 && reading_.resume_mode) {
        reading_.resume_mode = false;
        // A continuation checks only that the console's number equals the low 16 bits of the saved
        // task. Count and kind keep the values from the resume record.
        if (console_task_number(reading_.task) != a.NTTN) {
            statusLabel->clear();
            ui::show_message(QStringLiteral("Нельзя продолжить чтение! В ПУ занесено задание с другим номером!"));
            write_log(QStringLiteral("Ошибка при продолжении чтения тек.№ ТТН - %1 в ПУ - %2.\n")
                          .arg(reading_.task)
                          .arg(a.NTTN));
            continueButton->setEnabled(false);
            clearResume();
            return Next::Stop;
        }
        showProgress();
        return Next::Records;
    }

    reading_.kind = a.SDB;
    // The console counts up to 255 records in this byte.
    reading_.count = quint8(a.NDB);
    if (reading_.count == 0) {
        statusLabel->clear();
        ui::show_message(QStringLiteral("Измерения еще не проведены!"));
        write_log(QStringLiteral("Измерения еще не проведены.StatusPO.NDB = 0.\n"));
        return Next::Stop;
    }
    write_log(QStringLiteral("Cчитана информация: № задания-%1,кол-во измер.-%2,тип базы-%3.\n")
                  .arg(a.NTTN)
                  .arg(reading_.count)
                  .arg(reading_.kind));

    const ConsoleTaskMatch match = match_console_task(a.NTTN, task_states);
    if (match.ambiguous()) {
        statusLabel->clear();
        ui::show_message(ambiguous_task_message());
        return Next::Stop;
    }
    // The full number found by the match is checked again for state 1 or 2.
    const std::optional<QSqlRecord> task = match.found() ? task_to_read(match.number) : std::nullopt;
    if (!task) {
        statusLabel->clear();
        ui::show_message(QStringLiteral("По заданию № %1 либо завершены все измерения,либо оно  отсутствует  в "
                                        "списке загруженных заданий ")
                             .arg(a.NTTN));
        write_log(QStringLiteral("По заданию № %1 либо завершены все измерения,либо оно  отсутствует .\n").arg(a.NTTN));
        return Next::Stop;
    }
    reading_.task = match.number;
    // A fresh reading starts its task's rows over, once the task is known.
    if (!reading_.continued)
        clear_read_results(reading_.task);

    if (ui::int_of(*task, QStringLiteral("PRIZN")) == 2) {
        const int console = ui::int_of(*task, QStringLiteral("KODP"));
        const int dipstick = ui::int_of(*task, QStringLiteral("KODMS"));
        // A task in state 2 counts as read elsewhere when a stored console or dipstick key is 1 or
        // more and differs from this PC's key. Keys below 1 mean none was stored.
        const bool elsewhere = (console >= 1 && console != state.link.console.key)
                               || (dipstick >= 1 && dipstick != state.link.dipstick.key);
        // Declining leaves the task's earlier rows cleared when this is a fresh reading, and its
        // state unchanged.
        if (elsewhere
            && !ui::ask_yes_no(QStringLiteral("По этому заданию ранее были сняты измерения с др.ПУ или "
                                              "др.метроштока.Продолжать снимать показания?"),
                              QStringLiteral("Внимание! "))) {
            statusLabel->clear();
            return Next::Stop;
        }
    }

    reading_.date = QDate::currentDate();
    reading_.time = now_hhnn();
    dateLabel->setText(reading_.date.toString(QStringLiteral("dd.MM.yy")));
    timeLabel->setText(reading_.time);
    countLabel->setText(QString::number(reading_.count));
    taskNumberLabel->setText(QString::number(reading_.task));
    // An operator task takes the record count the console reports as its number of tank cars.
    if (reading_.kind == 2)
        set_operator_task_count(reading_.task, reading_.count);
    // resume_at of 1 means no record is stored yet, and keepReading saves a resume record only
    // from 2.
    reading_.resume_at = 1;
    showProgress();
    return Next::Records;
}

void ReadTaskWindow::recordReplied(int k, const MeasuredRecord &record)
{
    bool processed = false;
    storing_ = record;
    storingRecord_ = true;
    // A continuation may ask again for a record committed before the break. That record is not
    // stored twice; it counts as processed for an operator task, or when it was measured.
    if (reading_.continued && record_stored(reading_.task, k)) {
        // Stored before the break that the resume record did not see.
        processed = reading_.kind == 2 || record.Measured != 0;
    } else {
        const measure::RecordToStore what{k, reading_.task, reading_.kind, reading_.count, reading_.date,
                                          reading_.time};
        // The product prompt stops the reading timer while the operator names the product.
        processed = measure::store_record(what, record, [this](const QString &code) { return askForProduct(code); })
                    == measure::StoreOutcome::Processed;
    }
    storingRecord_ = false;
    tick_profile::mark("store");
    if (processed)
        ++reading_.processed;
    // Written after the record's commit: a break in between leaves the
    // record asked again, and the check above keeps it from a second row.
    reading_.resume_at = k + 1;
    saveResume();
    tick_profile::mark("resume file");
    // The next record is already asked for: a failure here is the tick's,
    // whose handling stops the timer before its message.
    showResult(k);
    showProgress();
}

void ReadTaskWindow::showResult(int k)
{
    // The list holding records 1 to k-1 of this task takes record k's row
    // alone: reading and drawing every row again after each record made the
    // tick grow with the task.
    const int shown = resultList->rowCount();
    // The row is appended only when the list holds exactly records 1..k-1 of this task, judged by
    // the row count and by the last row's NUMTTN and NUM_Z. Otherwise the whole task is loaded
    // again, for example when a continuation starts at record 5 and the list holds 3 rows.
    const bool in_step = shown == k - 1
                         && (shown == 0
                             || (ui::int_of(resultList->row(shown - 1), QStringLiteral("NUMTTN")) == reading_.task
                                 && ui::int_of(resultList->row(shown - 1), QStringLiteral("NUM_Z")) == k - 1));
    const Rows rows = in_step ? read_result(reading_.task, k) : read_results(reading_.task);
    tick_profile::mark("grid: query");
    if (in_step)
        resultList->append(rows);
    else
        resultList->load(rows);
    tick_profile::mark("grid");
}

QString ReadTaskWindow::askForProduct(const QString &code)
{
    // The next record's exchange waits while the operator names the product.
    const bool ticking = readingTimer->isActive();
    readingTimer->stop();
    // The timer is restarted only if it was running before the prompt.
    const QString kodnp = askProduct_(code);
    if (ticking)
        readingTimer->start();
    return kodnp;
}

void ReadTaskWindow::nextRecordOrEnd()
{
    if (reading_.count < reading_.step)
        endReading();
    else
        requestRecord();
}

void ReadTaskWindow::requestRecord()
{
    const int n = reading_.step;
    // The record number goes out as one byte. Step then moves on, and exchangeFinished uses it to
    // tell which record replied.
    runner_.run([n] { request_record(quint8(n)); });
    statusLabel->setText(QStringLiteral("ЖДИТЕ!Идет чтение записи %1  задания").arg(n));
    ++reading_.step;
}

// The end of a reading ---------------------------------------------------------

void ReadTaskWindow::endReading()
{
    hideProgress();
    const qint32 task = reading_.task;
    const int console_key = state.link.console.key;
    const int dipstick_key = state.link.dipstick.key;
    // The density warning is given only for dipstick version 0.
    if (state.link.dipstick.version == 0 && has_density_errors(task))
        ui::show_message(QStringLiteral("ВНИМАНИЕ! При чтении данных были обнаружены ошибочные значения плотности!"));

    const QString removal_log = QStringLiteral("Все измерения по этому заданию завершены.Снимать задание с пульта?.\n");
    if (reading_.kind != 2) {
        // A standard task with cars still unread is not offered for removal. It is set to state 2
        // when at least one car has a result, and otherwise keeps its state.
        if (has_cars_unread(task)) {
            if (has_cars_read(task))
                set_read_state(task, 2, console_key, dipstick_key);
            // Every record was read: there is nothing left to continue.
            continueButton->setEnabled(false);
            clearResume();
            finish();
            return;
        }
        // With every car read the task becomes state 3 before the optional export. A failed export
        // is logged and does not stop the removal question.
        set_read_state(task, 3, console_key, dipstick_key);
        continueButton->setEnabled(false);
        clearResume();
        if (settings.export_switch != 0) {
            try {
                measure::export_to_tdata(task);
            } catch (const std::exception &) {
                write_log(QStringLiteral("Ошибка добавления в TDATA.\n"));
            }
        }
        const bool remove =
            ui::ask_yes_no(QStringLiteral("Все измерения по этому заданию завершены.Снимать задание с пульта?"));
        write_log(removal_log);
        if (remove)
            startRemoval();
        else
            finish();
        return;
    }

    // An operator task is asked about removal first, and then set to state 3 whatever the answer.
    const bool remove =
        ui::ask_yes_no(QStringLiteral("Измерения по этому операторскому заданию считаны.Снимать задание  с пульта?"));
    write_log(removal_log);
    continueButton->setEnabled(false);
    clearResume();
    if (settings.export_switch != 0) {
        try {
            measure::export_to_tdata(task);
        } catch (const std::exception &) {
            // An operator task goes on without a word, as it always has.
        }
    }
    set_read_state(task, 3, console_key, dipstick_key);
    if (remove)
        startRemoval();
    else
        finish();
}

void ReadTaskWindow::finish()
{
    last_replies().task = TaskAttributes{};
    reading_.retries = 0;
    statusLabel->clear();
    ui::show_message(QStringLiteral("Чтение завершено!"));
    write_log(QStringLiteral("Чтение данных завершено.\n"));
}

void ReadTaskWindow::startRemoval()
{
    reading_.retries = 0;
    removal_->start();
}

// Failures ---------------------------------------------------------------------

void ReadTaskWindow::exchangeFailed(const ExchangeResult &result)
{
    const QString step = QString::number(reading_.step);
    // Wrong mode and bad format stop the reading at once, without retries.
    if (result.status_byte == status_wrong_mode || result.status_byte == status_bad_format) {
        statusLabel->clear();
        hideProgress();
        ui::show_message(failure_message(result, {}));
        write_log((result.status_byte == status_wrong_mode ? QStringLiteral("Выставлен неверный режим .Шаг- ")
                                                           : QStringLiteral("Неверный формат посылки .Шаг- "))
                  + step + QStringLiteral(".\n"));
        keepReading();
        return;
    }
    // Retries reset on each successful exchange, so the fifth failure in a row gives up.
    if (++reading_.retries > 4) {
        statusLabel->clear();
        hideProgress();
        ui::show_message(QStringLiteral("Произошла ошибка при приеме данных!"));
        write_log(QStringLiteral("Произошла ошибка при приеме данных.Шаг- ") + step + QStringLiteral(".\n"));
        keepReading();
        return;
    }
    // A fresh reading whose attributes failed is not retried here. The operator starts the reading
    // again.
    if (reading_.step < 2) {
        ui::show_message(QStringLiteral("Произошла ошибка при чтении атрибутов задания! Повторите чтение!"));
        statusLabel->clear();
        statusLabel->repaint();
        write_log(QStringLiteral("Произошла ошибка при чтении атрибутов задания! Повторите чтение.\n"));
        return;
    }
    if (reading_.resume_mode) {
        // A continuation still waits for the attributes: ask them again.
        runner_.run(request_task_attributes);
        return;
    }
    // Step is already one past the record that failed, so that record is asked for again without
    // moving step.
    const int n = reading_.step - 1;
    runner_.run([n] { request_record(quint8(n)); });
}

void ReadTaskWindow::keepReading()
{
    reading_.resume_mode = false;
    // Without a stored record there is nothing to continue, and the task keeps its state.
    if (reading_.resume_at < 2)
        return; // no record came in: no resume record, the task keeps its state
    continueButton->setEnabled(true);
    saveResume();
    try {
        // State 2 keeps the task within the states task_to_read accepts, so a continuation can
        // still read it.
        set_read_state(reading_.task, 2, state.link.console.key, state.link.dipstick.key);
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

bool ReadTaskWindow::databaseWork(const std::function<void()> &work)
{
    QString message;
    try {
        work();
        return true;
    } catch (const measure::CalibrationError &e) {
        // A failure while a record is being stored names that record's tank car and type, as the
        // console sent them.
        message = storingRecord_ ? calibration_problem_message(console_text(storing_.NUM_TC, sizeof storing_.NUM_TC),
                                                               console_text(storing_.TIP_TC, sizeof storing_.TIP_TC), e)
                                 : e.text();
    } catch (const DbError &e) {
        message = e.text();
    }
    storingRecord_ = false;
    readingTimer->stop();
    statusLabel->clear();
    hideProgress();
    ui::show_message(db_problem_message(message));
    // The resume record still names the record that failed: once the cause
    // is mended "Продолжить чтение" asks it again. The task's state is left
    // to the end of that continuation, as the database has just failed.
    reading_.resume_mode = false;
    // The resume record is kept only once a record was stored, matching keepReading.
    if (reading_.resume_at >= 2) {
        continueButton->setEnabled(true);
        saveResume();
    }
    return false;
}

// Resume record ----------------------------------------------------------------

void ReadTaskWindow::saveResume()
{
    auto &r = settings.read_resume;
    // The layout matches the one prepareToShow and continueReading read back.
    r[0] = reading_.resume_at;
    r[1] = reading_.count;
    r[2] = reading_.processed;
    r[3] = reading_.task;
    r[4] = reading_.kind;
    writeResumeFile();
}

void ReadTaskWindow::clearResume()
{
    reading_.resume_mode = false;
    std::fill(std::begin(settings.read_resume), std::end(settings.read_resume), 0);
    writeResumeFile();
}

void ReadTaskWindow::writeResumeFile()
{
    // A failed write is reported once per reading. The flag is reset when a reading starts or
    // continues.
    if (save_read_resume() || resumeFileFailureSaid_)
        return;
    // Once a reading: the file is written after every record.
    resumeFileFailureSaid_ = true;
    // No tick runs inside a message box: the record asked for waits.
    const bool ticking = readingTimer->isActive();
    readingTimer->stop();
    ui::show_message(QStringLiteral("Не удалось записать файл ") + data_file(QStringLiteral("FReadTTN.dat"))
                     + QStringLiteral("! Прерванное чтение нельзя будет продолжить после перезапуска программы."));
    if (ticking)
        readingTimer->start();
}

// Progress ---------------------------------------------------------------------

void ReadTaskWindow::showProgress()
{
    // Records done are resume_at - 1, bounded to 0..count: resume_at 4 gives 3.
    const int done = qBound(0, reading_.resume_at - 1, reading_.count);
    // A hidden bar or a changed count starts a new pace run with the clock at 0. Later calls pass
    // the elapsed milliseconds, so the time left comes from this run only.
    if (progressBar->isHidden() || pace_.total() != reading_.count) {
        clock_.start();
        pace_.start(done, reading_.count, 0);
    } else {
        pace_.advance(done, clock_.elapsed());
    }
    // The maximum is at least 1, so a count of 0 still gives the bar a range.
    progressBar->setRange(0, qMax(reading_.count, 1));
    progressBar->setValue(pace_.done());
    progressBar->setFormat(pace_.text());
    progressBar->show();
}

void ReadTaskWindow::hideProgress() { progressBar->hide(); }

// Access -----------------------------------------------------------------------

ReadTaskWindow *read_task_window()
{
    // The window is created on first use without a parent and reused by every later call, so
    // reading_ survives between showings.
    static ReadTaskWindow *instance = new ReadTaskWindow;
    return instance;
}

void show_task_reading() { read_task_window()->showModal(); }

} // namespace zire::transfer
