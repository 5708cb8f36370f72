// Timer dialog: main interval and poll delay, stored in TOUTN.dat.
#pragma once
#include "zdialog.h"

class QLineEdit;
class QPushButton;


namespace zire::dialogs {

class TimerDialog : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TimerDialog(QWidget *parent = nullptr);

    void prepareToShow() override;
    void save(); // "Сохранить"
    bool mainIntervalKey(int key);
    bool pollDelayKey(int key);

    QLineEdit *mainIntervalEdit; // main interval, ms
    QLineEdit *pollDelayEdit; // poll delay, ms
    QPushButton *saveButton;
};

TimerDialog *timer_dialog();

} // namespace zire::dialogs
