// Timer dialog.
#include "timer_dialog.h"

#include "keys.h"
#include "messages.h"
#include "state.h"
#include "settings_files.h"
#include "widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire::ui;

namespace zire::dialogs {

TimerDialog::TimerDialog(QWidget *parent) : ZDialog(QStringLiteral("TF_tout"), parent)
{
    setWindowTitle(QStringLiteral("Установка таймеров на чтение/запись"));
    escCloses_ = false; // closed by "Сохранить" or the frame only
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize); // a fixed border
    mainIntervalEdit = named<QLineEdit>("sEdit1", this);
    // Four characters allow up to 9999. save narrows the value to 200..5000.
    mainIntervalEdit->setMaxLength(4);
    digits_only(mainIntervalEdit);
    pollDelayEdit = named<QLineEdit>("sEdit2", this);
    pollDelayEdit->setMaxLength(4);
    digits_only(pollDelayEdit);
    saveButton = named<QPushButton>("sButton1", QStringLiteral("Сохранить"), this);
    grid->addWidget(new QLabel(QStringLiteral("Введите значения таймеров и нажмите <Сохранить>"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Основной таймер"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Задержка на опрос"), this), 1, 1);
    grid->addWidget(mainIntervalEdit, 2, 0);
    grid->addWidget(pollDelayEdit, 2, 1);
    grid->addWidget(saveButton, 3, 0, 1, 2, Qt::AlignHCenter);

    connect(saveButton, &QPushButton::clicked, this, &TimerDialog::save);
    on_keys(mainIntervalEdit, [this](int key) { return mainIntervalKey(key); });
    on_keys(pollDelayEdit, [this](int key) { return pollDelayKey(key); });
}

void TimerDialog::prepareToShow()
{
    // Each showing reloads both fields from settings, so edits left unsaved at an earlier closing
    // are dropped.
    mainIntervalEdit->setText(QString::number(settings.main_interval));
    pollDelayEdit->setText(QString::number(settings.poll_delay));
    mainIntervalEdit->setFocus();
}

void TimerDialog::save()
{
    // The checks run in order: empty main field, empty delay field, then each range. The first
    // failure shows its message, puts focus on that field and leaves the dialog open, so nothing
    // is stored until both values pass.
    if (mainIntervalEdit->text().isEmpty()) {
        show_message(QStringLiteral("Введите значение основного таймера"));
        mainIntervalEdit->setFocus();
        return;
    }
    if (pollDelayEdit->text().isEmpty()) {
        show_message(QStringLiteral("Введите значение задержки"));
        pollDelayEdit->setFocus();
        return;
    }
    // The text is read as a number only after both fields are known to be non-empty. For example
    // "0150" gives 150, which is below 200 and rejected; "5000" passes and "5001" does not.
    const int main_interval = mainIntervalEdit->text().toInt();
    const int poll_delay = pollDelayEdit->text().toInt();
    if (main_interval < 200 || main_interval > 5000) {
        show_message(QStringLiteral("Значение таймера не должно быть больше 5000 и меньше 200"));
        mainIntervalEdit->setFocus();
        return;
    }
    if (poll_delay < 200 || poll_delay > 5000) {
        show_message(QStringLiteral("Значение задержки не должно быть больше 5000 и меньше 200"));
        pollDelayEdit->setFocus();
        return;
    }
    // Both settings are changed only after both values pass, so a bad delay never leaves a new
    // main interval stored on its own.
    settings.main_interval = main_interval;
    settings.poll_delay = poll_delay;
    // A file that cannot be written keeps its old values; the new ones hold for this run.
    write_settings_ints(QStringLiteral("TOUTN.dat"), {main_interval, poll_delay});
    accept();
}

bool TimerDialog::mainIntervalKey(int) { pollDelayEdit->setFocus(); return true; }
bool TimerDialog::pollDelayKey(int) { mainIntervalEdit->setFocus(); return true; }

TimerDialog *timer_dialog()
{
    // One instance is made on the first call and kept for the run.
    static TimerDialog *instance = new TimerDialog;
    return instance;
}

} // namespace zire::dialogs
