// The console's own maintenance from the "&Пульт" menu (link check,
// parameters, clock) and what follows the editing of consoles and dipsticks.
#pragma once
#include "exchange_runner.h"
#include "journal.h"

#include <QObject>

#include <optional>

namespace zire {

class MainWindow;

// The dipstick the settings windows chose becomes the link's.

class ConsoleMaintenance : public QObject {
    Q_OBJECT
public:
    // Runs its exchanges on `timer`, which the window owns.
    ConsoleMaintenance(MainWindow &window, QTimer *timer);

    void checkLink();       // "Проверка связи": only with the port open
    void readParameters();  // "Чтение параметров"
    void writeParameters(); // "Запись параметров": the link dipstick's row
    void setClock();        // "Загрузка времени и даты": the PC clock
    void editConsoles();    // "Пульт оператора" -> "Редактирование"
    void editLinkConsoleDipsticks();   // "Метрoшток" -> "Редактирование"

    // The link check of start-up, right after the port was opened.
    void startLinkCheck();

    ExchangeRunner &runner() { return runner_; }

private:
    void exchangeFinished(const ExchangeResult &result);
    void linkChecked(const ExchangeResult &result);
    void clockSet(const ExchangeResult &result);
    void parametersRead(const ExchangeResult &result);
    void parametersWritten(const ExchangeResult &result);
    // Queues 0x41 with a dipstick's row. Without a row it tells the operator
    // "Нет данных текущего метрoштока!", queues nothing and returns false.
    bool sendDipstickParameters(int dipstick_key, int dipstick_number, bool version_from_row);

    // The console's change that the request in flight makes, recorded in the
    // journal once the console has confirmed it (the runner hands back only
    // the last request queued, so one of each is enough).
    std::optional<JournalEvent> parametersSent_, clockSent_;

    MainWindow &window_;
    ExchangeRunner runner_;
};

} // namespace zire
