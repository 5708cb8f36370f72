// Parameters window: four values and an exit button.
#include "console_parameters_window.h"

#include <QGridLayout>

namespace zire {

ConsoleParametersWindow *console_parameters_window()
{
    static ConsoleParametersWindow *instance = new ConsoleParametersWindow;
    return instance;
}

ConsoleParametersWindow::ConsoleParametersWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_retpar"), parent)
{
    setWindowTitle(QStringLiteral("Возврат параметров"));
    auto *grid = new QGridLayout(this);
    auto value = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    grid->addWidget(new QLabel(QStringLiteral("№ метрoштока:"), this), 0, 0);
    grid->addWidget(dipstickNumberLabel = value("Label2"), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Частота канала:"), this), 1, 0);
    grid->addWidget(channelLabel = value("Label3"), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Мощность передатчика:"), this), 2, 0);
    grid->addWidget(powerLabel = value("Label5"), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Версия ПУ:"), this), 3, 0);
    grid->addWidget(versionLabel = value("Label7"), 3, 1);
    exitButton = new QPushButton(QStringLiteral("Выход"), this);
    exitButton->setObjectName(QStringLiteral("Button1"));
    exitButton->setAutoDefault(false);
    grid->addWidget(exitButton, 4, 0, 1, 2, Qt::AlignHCenter);
    connect(exitButton, &QPushButton::clicked, this, &ConsoleParametersWindow::leave);
}

void ConsoleParametersWindow::fill(const ConsoleParameters &parameters)
{
    dipstickNumberLabel->setText(QString::number(parameters.N_MS));
    channelLabel->setText(QString::number(parameters.N_KANAL));
    powerLabel->setText(QString::number(parameters.POWER));
    versionLabel->setText(QString::number(parameters.VERSPO));
}

void ConsoleParametersWindow::prepareToShow() { exitButton->setFocus(); }

void ConsoleParametersWindow::leave() { accept(); }

} // namespace zire
