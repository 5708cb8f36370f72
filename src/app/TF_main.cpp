// Main window: start-up, menu, current console panel, maintenance exchanges.
#include "TF_main.h"

#include "TF_retpar.h"
#include "console_store.h"
#include "database.h"
#include "inifile.h"
#include "exchange.h"
#include "protocol.h"
#include "messages.h"
#include "oplog.h"
#include "paths.h"
#include "state.h"
#include "skins.h"
#include "startup_files.h"
#include "upgrade.h"
#include "windows_api.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QMenuBar>

namespace zire {

namespace {
const QString caption = QStringLiteral("Работа с электронным метроштоком (Версия 1.2.2)");
const QString load_question = QStringLiteral("Загрузить данные метроштока в пульт?");
} // namespace

QString console_version_text(int version)
{
    if (version == 0)
        return QStringLiteral("0 (с плотномером)");
    return QString::number(version) + QStringLiteral("(без плотномера)");
}

TF_main *F_main()
{
    static TF_main *instance = new TF_main;
    return instance;
}

TF_main::TF_main(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TF_main"));
    setWindowTitle(caption);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    auto caption_label = [panel](const QString &text) { return new QLabel(text, panel); };
    auto value_label = [panel](const char *name) {
        auto *l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(160);
        return l;
    };
    grid->addWidget(caption_label(QStringLiteral("Текущие данные :")), 0, 0, 1, 2);
    grid->addWidget(caption_label(QStringLiteral("Адрес ПУ :")), 1, 0);
    grid->addWidget(Label3 = value_label("Label3"), 1, 1);
    grid->addWidget(caption_label(QStringLiteral("№ метрoштока ПУ :")), 2, 0);
    grid->addWidget(Label4 = value_label("Label4"), 2, 1);
    grid->addWidget(caption_label(QStringLiteral("Версия ПУ :")), 3, 0);
    grid->addWidget(Label6 = value_label("Label6"), 3, 1);
    grid->setRowStretch(4, 1);
    setCentralWidget(panel);
    resize(1180, 360);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    runner_ = new ExchangeRunner(Timer1, this);
    connect(runner_, &ExchangeRunner::finished, this, &TF_main::exchangeFinished);

    buildMenu();
}

TF_main::~TF_main() = default;

void TF_main::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (shown_once_)
        return;
    shown_once_ = true;
    // Start-up opens dialogs of its own; run it once the window is up.
    QTimer::singleShot(0, this, &TF_main::FormShow);
}

void TF_main::closeEvent(QCloseEvent *e)
{
    FormClose();
    QMainWindow::closeEvent(e);
}

void TF_main::requestEnd()
{
    end_requested_ = true;
    emit applicationEndRequested();
}

bool TF_main::acquireSingleCopy()
{
    lock_ = std::make_unique<QLockFile>(data_file(QStringLiteral("zire.lock")));
    // A lock left by a crashed copy is taken over: QLockFile checks the pid.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(10))
        return true;
    lock_.reset();
    return false;
}

void TF_main::selectSkin(const QString &name)
{
    skin_name_ = apply_skin(name);
}

void TF_main::FormShow()
{
    // 1. One copy at a time.
    if (!acquireSingleCopy()) {
        requestEnd();
        return;
    }
    // 2.-4. Separators are the process's own ("." everywhere); caption; labels.
    QLocale::setDefault(QLocale::c());
    setWindowTitle(caption);
    settings.working_folder = QDir::currentPath();
    if (!settings.working_folder.endsWith(QLatin1Char('/')))
        settings.working_folder += QLatin1Char('/');
    Label3->clear();
    Label4->clear();
    Label6->clear();

    // 5. INI file and skin.
    IniFile ini(ini_path());
    ini.load();
    selectSkin(ini.value(ini_section, QStringLiteral("SkinName"), QStringLiteral("Acryl (internal)")));
    settings.date_error_flag = ini.intValue(ini_section, QStringLiteral("ErrDate"), 0);
    settings.builtin_password = ini.value(ini_section, QStringLiteral("Password"), QStringLiteral("PRIMUL"));
    const DbCredentials credentials{ini.value(ini_section, QStringLiteral("DbUser"), QStringLiteral("SYSDBA")),
                                    ini.value(ini_section, QStringLiteral("DbPassword"), QStringLiteral("quietfrog"))};

    // 6.-9. Operation log and settings files.
    rotate_log(QDate::currentDate());
    write_log(QStringLiteral("RudUvi.Начало работы.\n"));
    load_password_file();
    load_timer_file();
    Timer1->setInterval(settings.main_interval);
    load_checksum_file();

    // 10.-20. One guarded block: the first failure ends it, the port stays closed.
    try {
        // The file path first; when a server holds the file, through "localhost:".
        open_with_server_fallback(Database::current(), data_file(QStringLiteral("Zire.gdb")), credentials);
        load_resume_files();
        run_schema_upgrade(Database::current());

        if (!load_trace_file())
            show_trace_dialog();
        if (!load_export_file())
            show_export_settings();

        loadCurrentConsole();
        if (end_requested_)
            return;

        settings.next_task_number = 0;
        settings.next_task_number = load_task_counter(Database::current());

        if (open_port(state.link.console.port)) {
            runner_->run(request_link_check);
        } else {
            Timer1->stop();
            ui::show_message(QStringLiteral("Ошибка открытия порта"));
            write_log(QStringLiteral("Ошибка открытия порта.\n"));
        }
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
        write_log(QStringLiteral("Ошибка открытия БД Zire.gdb при загрузке.\n"));
    }
}

void TF_main::loadCurrentConsole()
{
    state.link.console.port.clear();
    state.link.console.address = 0;
    Database &db = Database::current();
    if (const std::optional<Console> console = current_console(db)) {
        state.link.console = *console;
        write_log(QStringLiteral("Адрес ПУ- %1.\n").arg(state.link.console.address));
        Label3->setText(QString::number(state.link.console.address));
    } else {
        state.quit_requested = 0;
        show_console_settings(true);
        if (state.quit_requested == 1) {
            requestEnd();
            return;
        }
        Label3->setText(QString::number(state.link.console.address));
    }

    if (const std::optional<Dipstick> dipstick = current_dipstick(db, state.link.console.key)) {
        Dipstick &link = state.link.dipstick;
        link.number = dipstick->number;
        link.key = dipstick->key;
        link.version = dipstick->version;
        showLinkDipstick();
        write_log(QStringLiteral("Номер метршт.- %1.\n").arg(link.number));
        write_log(QStringLiteral("Версия ПУ- %1.\n").arg(link.version));
        state.chosen.dipstick.number = link.number;
        state.chosen.dipstick.key = link.key;
        state.chosen.dipstick.version = link.version;
    } else {
        show_dipstick_settings(true, state.link.console.key, state.link.console.address);
        // The window only names the chosen dipstick; without taking it over
        // the link would go on with none (number 0, the hidden key-0 row).
        if (state.chosen.dipstick.key != 0)
            adoptChosenDipstick();
        showLinkDipstick();
    }
}

void TF_main::adoptChosenDipstick()
{
    state.link.dipstick.number = state.chosen.dipstick.number;
    state.link.dipstick.key = state.chosen.dipstick.key;
    state.link.dipstick.version = state.chosen.dipstick.version;
}

void TF_main::showLinkDipstick()
{
    Label4->setText(QString::number(state.link.dipstick.number));
    Label6->setText(console_version_text(state.link.dipstick.version));
}

void TF_main::FormClose()
{
    Timer1->stop();
    // A copy that stopped at the single-copy check started nothing and must
    // not overwrite the running copy's INI values.
    if (!lock_)
        return;
    close_port();
    Database::current().close();
    IniFile ini(ini_path());
    ini.load();
    ini.setValue(ini_section, QStringLiteral("SkinName"), skin_name_);
    ini.setValue(ini_section, QStringLiteral("ErrDate"), QString::number(settings.date_error_flag));
    ini.save();
    lock_.reset();
}

// ---- console maintenance ----

void TF_main::N21Click()
{
    if (!exchange_driver().port_is_open()) {
        ui::show_message(QStringLiteral("Не открыт порт!"));
        return;
    }
    runner_->run(request_link_check);
}

void TF_main::N14Click()
{
    runner_->run(request_console_parameters);
}

void TF_main::N15Click()
{
    try {
        if (!sendDipstickParameters(state.link.dipstick.key, state.link.dipstick.number, true))
            ui::show_message(QStringLiteral("Нет данных текущего метрoштока!"));
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

void TF_main::N16Click()
{
    runner_->run([] { request_set_clock(); });
}

bool TF_main::sendDipstickParameters(int dipstick_key, int dipstick_number, bool version_from_row)
{
    const std::optional<Dipstick> row = dipstick_by_key(Database::current(), dipstick_key);
    if (!row)
        return false;
    const int version = version_from_row ? row->version : state.chosen.dipstick.version;
    runner_->run([&] { request_write_parameters(dipstick_number, row->channel, row->power, version); });
    return true;
}

void TF_main::N2Click()
{
    if (!password_passed())
        return;
    try {
        state.quit_requested = 0;
        show_console_settings(true);
        if (state.quit_requested == 1) {
            requestEnd();
            close();
            return;
        }
        if (const std::optional<int> power = current_console_power(Database::current()))
            state.link.console.power = *power;
        Label3->setText(QString::number(state.link.console.address));

        close_port();
        if (!open_port(state.link.console.port))
            ui::show_message(QStringLiteral("Ошибка открытия порта"));

        if (state.chosen.console.key != state.link.console.key || state.chosen.console.address != state.link.console.address) {
            state.link.console.address = state.chosen.console.address;
            state.link.console.key = state.chosen.console.key;
            state.link.console.power = state.chosen.console.power;
            Label3->setText(QString::number(state.link.console.address));
        }
        if (state.chosen.dipstick.key == state.link.dipstick.key)
            return;
        if (ui::ask_yes_no(load_question)) {
            sendDipstickParameters(state.chosen.dipstick.key, state.chosen.dipstick.number, false);
        } else {
            adoptChosenDipstick();
            showLinkDipstick();
        }
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

void TF_main::N31Click()
{
    if (!password_passed())
        return;
    try {
        show_dipstick_settings(true, state.link.console.key, state.link.console.address);
        if (state.chosen.dipstick.key == state.link.dipstick.key)
            return;
        if (ui::ask_yes_no(load_question)) {
            write_log(QStringLiteral("При смене номера метршт. загрузка новых данных в пульт.\n"));
            sendDipstickParameters(state.chosen.dipstick.key, state.chosen.dipstick.number, true);
        } else {
            write_log(QStringLiteral("При смене номера метршт. отказ от загрузки новых данных в пульт.\n"));
            adoptChosenDipstick();
            showLinkDipstick();
        }
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
}

void TF_main::WriteTaskClick()
{
    if (settings.date_error_flag)
        ui::show_message(QStringLiteral("Проведите установку даты и времени в пульте!"));
}

void TF_main::exchangeFinished(const ExchangeResult &result)
{
    if (result.frame_code == frame_link_check) {
        handleLinkCheck(result);
        return;
    }
    switch (result.command) {
    case 0x49: handleClock(result); break;
    case 0x40: handleReadParameters(result); break;
    case 0x41: handleWriteParameters(result); break;
    default: break; // not a request of the main window: nothing to do
    }
}

void TF_main::handleLinkCheck(const ExchangeResult &result)
{
    if (result.ok()) {
        ui::show_message(QStringLiteral("Связь установлена!"));
        return;
    }
    ui::show_message(failure_message(result, QStringLiteral("Нет связи")));
    if (!result.refused())
        write_log(QStringLiteral("Нет связи.\n"));
}

void TF_main::handleClock(const ExchangeResult &result)
{
    if (result.ok()) {
        settings.date_error_flag = 0;
        ui::show_message(QStringLiteral("Дата и время загружены"));
        return;
    }
    ui::show_message(failure_message(result, QStringLiteral("Ошибка загрузки даты и времени")));
    if (!result.refused())
        write_log(QStringLiteral("Ошибка загрузки даты и времени.\n"));
}

void TF_main::handleReadParameters(const ExchangeResult &result)
{
    const ConsoleParameters &par = result.replies.parameters;
    // A decoded reply names the dipstick the console works with, whatever its status byte.
    if (result.err == 0)
        state.link.dipstick.number = par.N_MS;
    if (result.ok()) {
        F_retpar()->fill(par.N_MS, par.N_KANAL, par.POWER, par.VERSPO);
        F_retpar()->showModal();
    } else {
        ui::show_message(failure_message(result, QStringLiteral("Ошибка чтения параметров")));
    }
}

void TF_main::handleWriteParameters(const ExchangeResult &result)
{
    adoptChosenDipstick();
    if (result.ok()) {
        ui::show_message(QStringLiteral("Параметры записаны!"));
        write_log(QStringLiteral("Параметры метрштока записаны.\n"));
        showLinkDipstick();
    } else if (result.status_byte == status_wrong_mode) {
        showLinkDipstick();
        write_log(QStringLiteral("Выставлен неверный режим.\n"));
        ui::show_message(QStringLiteral("Внимание!Выставлен неверный режим пульта! Для смены параметров используйте пункт меню : Пульт->Запись параметров."));
    } else if (result.status_byte == status_bad_format) {
        showLinkDipstick();
        write_log(QStringLiteral("Неверный формат посылки.\n"));
        ui::show_message(QStringLiteral("Внимание!Неверный формат посылки!  Для смены параметров используйте пункт меню : Пульт->Запись параметров."));
    } else {
        showLinkDipstick();
        ui::show_message(QStringLiteral("Внимание!Ошибка записи параметров.Для смены параметров используйте пункт меню : Пульт->Запись параметров."));
        write_log(QStringLiteral("Ошибка записи параметров метрштока.\n"));
    }
}

} // namespace zire

namespace zire {

void TF_main::buildMenu()
{
    QMenuBar *bar = menuBar();
    auto item = [this](QMenu *menu, const QString &text, const char *name, auto handler) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto top_item = [this, bar](const QString &text, const char *name, auto handler) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    QMenu *setup = bar->addMenu(QStringLiteral("&Установки"));
    QMenu *console = setup->addMenu(QStringLiteral("Пульт оператора"));
    item(console, QStringLiteral("Редактирование"), "N2", &TF_main::N2Click);
    item(console, QStringLiteral("Просмотр"), "N3", [this] {
        // View mode may still ask "Закрыть приложение?" when nothing is current.
        state.quit_requested = 0;
        show_console_settings(false);
        if (state.quit_requested == 1) {
            requestEnd();
            close();
        }
    });
    QMenu *dipstick = setup->addMenu(QStringLiteral("Метрoшток"));
    item(dipstick, QStringLiteral("Редактирование"), "N31", &TF_main::N31Click);
    item(dipstick, QStringLiteral("Просмотр"), "N32",
         [] { show_dipstick_settings(false, state.link.console.key, state.link.console.address); });
    item(setup, QStringLiteral("Организация-хранитель"), "N_xran1", [] { show_custodian(1); });
    item(setup, QStringLiteral("Поклажедатель"), "N_xran2", [] { show_custodian(2); });
    item(setup, QStringLiteral("Станция отгрузки"), "N_stn", [] { show_station(); });
    item(setup, QStringLiteral("Поставщики"), "N_post", [] { show_suppliers(); });
    item(setup, QStringLiteral("Операторы"), "N_op", [] { show_operators(); });
    item(setup, QStringLiteral("Нефтепродукты"), "N_np", [] { show_products(); });
    item(setup, QStringLiteral("Работа с IZ.mdb(Ms Access)"), "N_tf", [] { show_export_settings(); });
    item(setup, QStringLiteral("Ведение протокола"), "N_vedprot", [] { show_trace_dialog(); });
    item(setup, QStringLiteral("Установка пароля"), "N_parol", [] { show_password_change(); });
    item(setup, QStringLiteral("Таймаут на чтение/запись"), "N_tout", [] {
        if (password_passed())
            show_timer_dialog();
    });
    item(setup, QStringLiteral("Флаг контрольной суммы"), "N_ks", [] {
        if (password_passed())
            show_checksum_dialog();
    });
    QMenu *design = setup->addMenu(QStringLiteral("Дизайн"));
    for (const Skin &s : skins()) {
        QAction *a = design->addAction(s.menu_caption);
        a->setObjectName(QStringLiteral("Skin_") + s.menu_caption);
        const QString name = s.name;
        connect(a, &QAction::triggered, this, [this, name] { selectSkin(name); });
    }

    QMenu *pult = bar->addMenu(QStringLiteral("&Пульт"));
    item(pult, QStringLiteral("Проверка связи"), "N21", &TF_main::N21Click);
    item(pult, QStringLiteral("Чтение параметров"), "N14", &TF_main::N14Click);
    item(pult, QStringLiteral("Запись параметров"), "N15", &TF_main::N15Click);
    item(pult, QStringLiteral("Загрузка времени и даты"), "N16", &TF_main::N16Click);

    // Task, exchange, correction, report and archive windows join these
    // items as they are built; until then the items are shown disabled.
    auto later = [](QMenu *menu, const QString &text, const char *name) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(false);
    };
    QMenu *task = bar->addMenu(QStringLiteral("&Задание"));
    QMenu *forming = task->addMenu(QStringLiteral("Формирование"));
    later(forming, QStringLiteral("Стандартное"), "N_ttn");
    later(forming, QStringLiteral("Операторское"), "N_ttno");
    later(forming, QStringLiteral("Упрощенное"), "N_ttnshort");
    later(task, QStringLiteral("Редактирование"), "N_ttnedit");
    later(task, QStringLiteral("Просмотр"), "N_viewt");

    top_item(QStringLiteral("&Запись задания  в ПУ"), "N_puskttn", &TF_main::WriteTaskClick);
    top_item(QStringLiteral("&Чтение данных по заданиям из ПУ"), "N_readttn", [] {})->setEnabled(false);
    top_item(QStringLiteral("Коррекция полученных данных"), "N_vvplot", [] {})->setEnabled(false);
    QMenu *reports = bar->addMenu(QStringLiteral("&Отчеты"));
    later(reports, QStringLiteral("Акт приемки"), "N_akt");
    later(reports, QStringLiteral("Отчеты по заданиям"), "N_repttn");
    top_item(QStringLiteral("&Архивация"), "N_arxiv", [] {})->setEnabled(false);
    top_item(QStringLiteral("&Выход"), "N_exit", [this] { close(); });
}

} // namespace zire
