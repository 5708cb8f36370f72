// Timer dialog.
#include "TF_tout.h"

#include "keys.h"
#include "messages.h"
#include "state.h"
#include "settings_files.h"
#include "widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::ui;

TF_tout::TF_tout(QWidget *parent) : ZDialog(QStringLiteral("TF_tout"), parent)
{
    setWindowTitle(QStringLiteral("Установка таймеров на чтение/запись"));
    escCloses_ = false; // closed by "Сохранить" or the frame only
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize); // a fixed border
    sEdit1 = named<QLineEdit>("sEdit1", this);
    sEdit1->setMaxLength(4);
    digits_only(sEdit1);
    sEdit2 = named<QLineEdit>("sEdit2", this);
    sEdit2->setMaxLength(4);
    digits_only(sEdit2);
    sButton1 = named<QPushButton>("sButton1", QStringLiteral("Сохранить"), this);
    grid->addWidget(new QLabel(QStringLiteral("Введите значения таймеров и нажмите <Сохранить>"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Основной таймер"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Задержка на опрос"), this), 1, 1);
    grid->addWidget(sEdit1, 2, 0);
    grid->addWidget(sEdit2, 2, 1);
    grid->addWidget(sButton1, 3, 0, 1, 2, Qt::AlignHCenter);

    connect(sButton1, &QPushButton::clicked, this, &TF_tout::sButton1Click);
    on_keys(sEdit1, [this](int key) { return sEdit1KeyDown(key); });
    on_keys(sEdit2, [this](int key) { return sEdit2KeyDown(key); });
}

void TF_tout::FormShow()
{
    sEdit1->setText(QString::number(settings.main_interval));
    sEdit2->setText(QString::number(settings.poll_delay));
    sEdit1->setFocus();
}

void TF_tout::sButton1Click()
{
    if (sEdit1->text().isEmpty()) {
        show_message(QStringLiteral("Введите значение основного таймера"));
        sEdit1->setFocus();
        return;
    }
    if (sEdit2->text().isEmpty()) {
        show_message(QStringLiteral("Введите значение задержки"));
        sEdit2->setFocus();
        return;
    }
    const int main_interval = sEdit1->text().toInt();
    const int poll_delay = sEdit2->text().toInt();
    if (main_interval < 200 || main_interval > 5000) {
        show_message(QStringLiteral("Значение таймера не должно быть больше 5000 и меньше 200"));
        sEdit1->setFocus();
        return;
    }
    if (poll_delay < 200 || poll_delay > 5000) {
        show_message(QStringLiteral("Значение задержки не должно быть больше 5000 и меньше 200"));
        sEdit2->setFocus();
        return;
    }
    settings.main_interval = main_interval;
    settings.poll_delay = poll_delay;
    // A file that cannot be written keeps its old values; the new ones hold for this run.
    write_settings_ints(QStringLiteral("TOUTN.dat"), {main_interval, poll_delay});
    accept();
}

bool TF_tout::sEdit1KeyDown(int) { sEdit2->setFocus(); return true; }
bool TF_tout::sEdit2KeyDown(int) { sEdit1->setFocus(); return true; }

TF_tout *F_tout()
{
    static TF_tout *instance = new TF_tout;
    return instance;
}
