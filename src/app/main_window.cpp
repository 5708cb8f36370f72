// Main window: current console panel, menu, start-up and closing.
#include "main_window.h"

#include "console_maintenance.h"
#include "correction_window.h"
#include "database.h"
#include "exchange.h"
#include "inifile.h"
#include "messages.h"
#include "paths.h"
#include "reports_api.h"
#include "read_task_window.h"
#include "skins.h"
#include "startup.h"
#include "state.h"
#include "tasks_api.h"
#include "windows_api.h"
#include "write_task_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMenuBar>

namespace zire {

// Version 0 gives "0 (с плотномером)". Any other value, for example 3, gives "3(без плотномера)",
// with no space before the bracket.
QString console_version_text(int version)
{
    if (version == 0)
        return QStringLiteral("0 (с плотномером)");
    return QString::number(version) + QStringLiteral("(без плотномера)");
}

MainWindow *main_window()
{
    // Made on the first call and kept for the run; every caller gets this same window.
    static MainWindow *instance = new MainWindow;
    return instance;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TF_main"));
    setWindowTitle(main_window_caption);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    auto caption_label = [panel](const QString &text) { return new QLabel(text, panel); };
    // The value labels start empty. The minimum width keeps their column from collapsing until
    // showLinkConsole and showLinkDipstick fill them.
    auto value_label = [panel](const char *name) {
        auto *l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(160);
        return l;
    };
    grid->addWidget(caption_label(QStringLiteral("Текущие данные :")), 0, 0, 1, 2);
    grid->addWidget(caption_label(QStringLiteral("Адрес ПУ :")), 1, 0);
    grid->addWidget(consoleAddressLabel = value_label("Label3"), 1, 1);
    grid->addWidget(caption_label(QStringLiteral("№ метрoштока ПУ :")), 2, 0);
    grid->addWidget(dipstickNumberLabel = value_label("Label4"), 2, 1);
    grid->addWidget(caption_label(QStringLiteral("Версия ПУ :")), 3, 0);
    grid->addWidget(consoleVersionLabel = value_label("Label6"), 3, 1);
    // The stretch on the empty fifth row keeps the four rows packed at the top of the panel.
    grid->setRowStretch(4, 1);
    setCentralWidget(panel);
    resize(1180, 360);

    exchangeTimer = new QTimer(this);
    exchangeTimer->setObjectName(QStringLiteral("Timer1"));
    // The timer is given its 200 ms interval here but is not started.
    exchangeTimer->setInterval(200);
    // maintenance_ must exist before buildMenu, which takes its pointer as the receiver of the
    // Пульт items and of the console and dipstick editing items.
    maintenance_ = std::make_unique<ConsoleMaintenance>(*this, exchangeTimer);

    buildMenu();
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // showEvent runs on every showing; the flag makes the start-up get queued only on the first.
    if (shown_once_)
        return;
    shown_once_ = true;
    // Start-up opens dialogs of its own; run it once the window is up.
    QTimer::singleShot(0, this, &MainWindow::start);
}

// Every close goes through finish, including the Выход item and the close after a quit from the
// console settings.
void MainWindow::closeEvent(QCloseEvent *e)
{
    finish();
    QMainWindow::closeEvent(e);
}

void MainWindow::start()
{
    // Once per window, whether the first showing or a caller runs it.
    if (started_)
        return;
    // The flag is set before run_startup, so a call to start made while start-up's own dialogs are
    // open returns at once.
    started_ = true;
    run_startup(*this);
}

void MainWindow::requestEnd()
{
    // The flag is set before the signal, so any handler already sees endRequested() true.
    end_requested_ = true;
    emit applicationEndRequested();
}

// apply_skin returns the name of the skin it used, which falls back to the first skin for an
// unknown name. finish writes this value to the INI file.
void MainWindow::selectSkin(const QString &name) { skin_name_ = apply_skin(name); }

void MainWindow::showLinkConsole()
{
    consoleAddressLabel->setText(QString::number(state.link.console.address));
}

void MainWindow::showLinkDipstick()
{
    dipstickNumberLabel->setText(QString::number(state.link.dipstick.number));
    consoleVersionLabel->setText(console_version_text(state.link.dipstick.version));
}

void MainWindow::finish()
{
    // The timer stops on every path, including a copy that never held the lock.
    exchangeTimer->stop();
    // A copy that stopped at the single-copy check started nothing and must
    // not overwrite the running copy's INI values.
    if (!lock_)
        return;
    // The order is port, then database, then INI values, then releasing the lock.
    close_port();
    Database::current().close();
    IniFile ini(ini_path());
    // The file is loaded before the two values are set, so the save starts from what is already on
    // disk.
    ini.load();
    ini.setValue(ini_section, QStringLiteral("SkinName"), skin_name_);
    ini.setValue(ini_section, QStringLiteral("ErrDate"), QString::number(settings.date_error_flag));
    ini.save();
    // Dropping the lock also makes a second call to finish, such as an explicit finish followed by
    // closeEvent, return at the check above without writing again.
    lock_.reset();
}

void MainWindow::writeTaskToConsole()
{
    // The warning does not block: the write-task window opens either way.
    if (settings.date_error_flag)
        ui::show_message(QStringLiteral("Проведите установку даты и времени в пульте!"));
    transfer::show_write_task();
}

void MainWindow::viewConsoles()
{
    // View mode may still ask "Закрыть приложение?" when nothing is current.
    state.quit_requested = false;
    show_console_settings(false);
    if (state.quit_requested) {
        // requestEnd comes before close, so the end is already requested when closeEvent runs
        // finish.
        requestEnd();
        close();
    }
}

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    // Each item connects to the receiver it is given, either the maintenance object or this
    // window. For lambdas, that receiver is the context object that ends the connection when it is
    // destroyed.
    auto item = [this](QMenu *menu, const QString &text, const char *name, auto receiver, auto handler) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, receiver, handler);
        return a;
    };
    // These actions go straight onto the menu bar, with no submenu, and always connect to this
    // window.
    auto top_item = [this, bar](const QString &text, const char *name, auto handler) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ConsoleMaintenance *m = maintenance_.get();

    QMenu *setup = bar->addMenu(QStringLiteral("&Установки"));
    QMenu *console = setup->addMenu(QStringLiteral("Пульт оператора"));
    item(console, QStringLiteral("Редактирование"), "N2", m, &ConsoleMaintenance::editConsoles);
    item(console, QStringLiteral("Просмотр"), "N3", this, &MainWindow::viewConsoles);
    QMenu *dipstick = setup->addMenu(QStringLiteral("Метрoшток"));
    item(dipstick, QStringLiteral("Редактирование"), "N31", m, &ConsoleMaintenance::editLinkConsoleDipsticks);
    // The lambda reads the link's console key and address when the item is chosen, not when the
    // menu is built.
    item(dipstick, QStringLiteral("Просмотр"), "N32", this,
         [] { show_dipstick_settings(false, state.link.console.key, state.link.console.address); });
    item(setup, QStringLiteral("Организация-хранитель"), "N_xran1", this, [] { show_custodian(1); });
    item(setup, QStringLiteral("Поклажедатель"), "N_xran2", this, [] { show_custodian(2); });
    item(setup, QStringLiteral("Станция отгрузки"), "N_stn", this, [] { show_station(); });
    item(setup, QStringLiteral("Поставщики"), "N_post", this, [] { show_suppliers(); });
    item(setup, QStringLiteral("Операторы"), "N_op", this, [] { show_operators(); });
    item(setup, QStringLiteral("Нефтепродукты"), "N_np", this, [] { show_products(); });
    item(setup, QStringLiteral("Работа с IZ.mdb(Ms Access)"), "N_tf", this, [] { show_export_settings(); });
    item(setup, QStringLiteral("Ведение протокола"), "N_vedprot", this, [] { show_trace_dialog(); });
    item(setup, QStringLiteral("Установка пароля"), "N_parol", this, [] { show_password_change(); });
    // Only these three items ask for the password first; each opens its dialog only when
    // password_passed returns true.
    item(setup, QStringLiteral("Таймаут на чтение/запись"), "N_tout", this, [] {
        if (password_passed())
            show_timer_dialog();
    });
    item(setup, QStringLiteral("Флаг контрольной суммы"), "N_ks", this, [] {
        if (password_passed())
            show_checksum_dialog();
    });
    item(setup, QStringLiteral("Журнал изменений"), "N_journal", this, [] {
        if (password_passed())
            reports::show_journal();
    });
    QMenu *design = setup->addMenu(QStringLiteral("Дизайн"));
    // One action per entry of skins(), in list order.
    for (const Skin &s : skins()) {
        QAction *a = design->addAction(s.menu_caption);
        a->setObjectName(QStringLiteral("Skin_") + s.menu_caption);
        // Each action keeps its own copy of the name, so it applies its own skin whatever the loop
        // variable later holds.
        const QString name = s.name;
        connect(a, &QAction::triggered, this, [this, name] { selectSkin(name); });
    }

    QMenu *pult = bar->addMenu(QStringLiteral("&Пульт"));
    item(pult, QStringLiteral("Проверка связи"), "N21", m, &ConsoleMaintenance::checkLink);
    item(pult, QStringLiteral("Чтение параметров"), "N14", m, &ConsoleMaintenance::readParameters);
    item(pult, QStringLiteral("Запись параметров"), "N15", m, &ConsoleMaintenance::writeParameters);
    item(pult, QStringLiteral("Загрузка времени и даты"), "N16", m, &ConsoleMaintenance::setClock);

    QMenu *task = bar->addMenu(QStringLiteral("&Задание"));
    QMenu *forming = task->addMenu(QStringLiteral("Формирование"));
    item(forming, QStringLiteral("Стандартное"), "N_ttn", this, [] { tasks::show_standard_task_entry(); });
    item(forming, QStringLiteral("Операторское"), "N_ttno", this, [] { tasks::show_operator_task(); });
    item(forming, QStringLiteral("Упрощенное"), "N_ttnshort", this, [] { tasks::show_simplified_task(); });
    item(task, QStringLiteral("Редактирование"), "N_ttnedit", this, [] { tasks::show_task_editing(); });
    item(task, QStringLiteral("Просмотр"), "N_viewt", this, [] { tasks::show_task_list(); });

    top_item(QStringLiteral("&Запись задания  в ПУ"), "N_puskttn", &MainWindow::writeTaskToConsole);
    top_item(QStringLiteral("&Чтение данных по заданиям из ПУ"), "N_readttn", [] { transfer::show_task_reading(); });
    top_item(QStringLiteral("Коррекция полученных данных"), "N_vvplot", [] { measure::show_correction(); });
    QMenu *reports = bar->addMenu(QStringLiteral("&Отчеты"));
    item(reports, QStringLiteral("Акт приемки"), "N_akt", this, [] { reports::show_acceptance_act(); });
    item(reports, QStringLiteral("Отчеты по заданиям"), "N_repttn", this, [] { reports::show_task_report(); });
    top_item(QStringLiteral("&Архивация"), "N_arxiv", [] { reports::show_archiving(); });
    // Выход closes the window, which goes through closeEvent and so through finish.
    top_item(QStringLiteral("&Выход"), "N_exit", [this] { close(); });
}

} // namespace zire
