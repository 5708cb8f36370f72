// The main window: start-up sequence, current console panel, main menu and
// the console maintenance exchanges driven by Timer1.
#pragma once
#include <QLabel>
#include <QLockFile>
#include <QMainWindow>
#include <QTimer>
#include "exchange_runner.h"
#include <memory>

namespace zire {

class TF_main : public QMainWindow {
    Q_OBJECT
public:
    explicit TF_main(QWidget *parent = nullptr);
    ~TF_main() override;

    // Start-up, run once when the window is first shown.
    void FormShow();
    // Releases the port and the database and saves the INI values.
    void FormClose();

    // Console maintenance of the "&Пульт" menu and the editing follow-ups.
    void N21Click(); // link check
    void N14Click(); // read parameters
    void N15Click(); // write parameters
    void N16Click(); // set the console clock
    void N2Click();  // console editing
    void N31Click(); // dipstick editing

    // Menu item "&Запись задания  в ПУ": warns while the console clock is unset.
    void WriteTaskClick();

    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    QTimer *Timer1 = nullptr;

    // True once start-up decided the application must end (second copy,
    // the user quit from the console settings).
    bool endRequested() const { return end_requested_; }
    QString skinName() const { return skin_name_; }
    void selectSkin(const QString &name);

signals:
    void applicationEndRequested();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenu();
    void requestEnd();
    bool acquireSingleCopy();
    bool openDatabase();
    void loadCurrentConsole();
    void showLinkDipstick();
    // The dipstick chosen in the settings windows becomes the link's.
    void adoptChosenDipstick();
    // Queues 0x41 with a dipstick's row; false when the row is missing.
    bool sendDipstickParameters(int dipstick_key, int dipstick_number, bool version_from_row);
    void exchangeFinished(const ExchangeResult &result);
    void handleLinkCheck(const ExchangeResult &result);
    void handleClock(const ExchangeResult &result);
    void handleReadParameters(const ExchangeResult &result);
    void handleWriteParameters(const ExchangeResult &result);

    ExchangeRunner *runner_ = nullptr; // drives the main window's requests on Timer1
    bool shown_once_ = false;
    bool end_requested_ = false;
    QString skin_name_;
    std::unique_ptr<QLockFile> lock_;
};

// The version text of the current console: "0 (с плотномером)" or the
// digits followed by "(без плотномера)".
QString console_version_text(int version);

TF_main *F_main();

} // namespace zire
