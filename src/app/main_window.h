// The main window: the panel of the console and dipstick the link works
// with, the main menu, and the timer of its console exchanges.
#pragma once
#include <QLabel>
#include <QLockFile>
#include <QMainWindow>
#include <QTimer>
#include <memory>

namespace zire {

class ConsoleMaintenance;

inline const QString main_window_caption = QStringLiteral("Работа с электронным метроштоком (Версия 1.2.2)");

// The version text of the current console: "0 (с плотномером)" or the
// digits followed by "(без плотномера)".
QString console_version_text(int version);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence (startup.h), run once when the window is first shown.
    void start();
    // Releases the port and the database and saves the INI values.
    void finish();

    ConsoleMaintenance &maintenance() { return *maintenance_; }

    // Menu item "&Запись задания  в ПУ": warns while the console clock is unset.
    void writeTaskToConsole();

    // The link's console address, and its dipstick number and console version.
    void showLinkConsole();
    void showLinkDipstick();

    QLabel *consoleAddressLabel = nullptr;
    QLabel *dipstickNumberLabel = nullptr;
    QLabel *consoleVersionLabel = nullptr;
    // Drives the window's console exchanges.
    QTimer *exchangeTimer = nullptr;

    // True once the application must end (a second copy, the operator quit
    // from the console settings).
    bool endRequested() const { return end_requested_; }
    void requestEnd();
    QString skinName() const { return skin_name_; }
    void selectSkin(const QString &name);
    // Keeps the single-copy lock for the run; without it closing leaves the
    // port, the database and the INI file to the copy that holds it.
    void holdSingleCopyLock(std::unique_ptr<QLockFile> lock) { lock_ = std::move(lock); }
    bool holdsSingleCopyLock() const { return lock_ != nullptr; }

signals:
    void applicationEndRequested();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenu();
    void viewConsoles();

    std::unique_ptr<ConsoleMaintenance> maintenance_;
    bool shown_once_ = false;
    bool started_ = false;
    bool end_requested_ = false;
    QString skin_name_;
    std::unique_ptr<QLockFile> lock_;
};

MainWindow *main_window();

} // namespace zire
