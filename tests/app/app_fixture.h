// A data folder with the supplied database, a console row and the simulator.
#pragma once
#include "console_maintenance.h"
#include "main_window.h"
#include "dipsticks_window.h"
#include "database.h"
#include "exchange.h"
#include "dbtestsupport.h"
#include "messages.h"
#include "state.h"
#include "settings_files.h"
#include "simsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace zire::test {

// Inserts a current console on `port` and its current dipstick.
inline void add_current_console(int address, const QString &port, int dipstick, int version,
                                int power = 0)
{
    Database &db = Database::current();
    db.exec("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(1,:port,:addr,:power,1,0)",
            {{"port", port}, {"addr", address}, {"power", power}});
    db.exec("insert into MSHTOK(KODMS,KODP,N_MS,N_KANAL,POWER,VERSPO,TEK,DEL) values(1,1,:n,2,3,:v,1,0)",
            {{"n", dipstick}, {"v", version}});
}

// A fresh home with the supplied database, prepared before start-up runs.
// The process-wide values start as in a fresh process and are put back at the end.
class StartupHome : public TempHome {
public:
    explicit StartupHome(const std::function<void()> &prepare = {})
        : saved_settings_(settings), saved_state_(state)
    {
        settings = Settings{};
        state = AppState{};
        exchange_status() = ExchangeStatus{}; // ErrPO outlives exchanges
        last_replies() = ConsoleReplies{};
        install_database(*this);
        if (prepare) {
            Database::current().open(data("Zire.gdb"), DbCredentials{});
            prepare();
            Database::current().close();
        }
    }
    ~StartupHome()
    {
        settings = saved_settings_;
        state = saved_state_;
    }

private:
    Settings saved_settings_;
    AppState saved_state_;
};

// In the dipsticks window: adds a current dipstick with the given list
// choices (channel, power, version) and leaves the window.
inline void add_current_dipstick_and_exit(refdata::DipsticksWindow &m, const QString &number, int channel_index = 0,
                                          int power_index = 0, int version_index = 0)
{
    m.numberEdit->setText(number);
    m.channelCombo->setCurrentIndex(channel_index);
    m.powerCombo->setCurrentIndex(power_index);
    m.versionCombo->setCurrentIndex(version_index);
    m.currentBox->setChecked(true);
    m.addButton->click();
    m.exitButton->click();
}

// Runs the main window's exchange timer until the current exchange has been handled.
inline bool run_exchange(MainWindow &w)
{
    return wait_until([&w] { return !w.exchangeTimer->isActive(); }, 15000);
}

} // namespace zire::test
