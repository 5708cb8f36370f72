// Parameters window: four values and an exit button.
#include "TF_retpar.h"

#include <QGridLayout>

namespace zire {

TF_retpar *F_retpar()
{
    static TF_retpar *instance = new TF_retpar;
    return instance;
}

TF_retpar::TF_retpar(QWidget *parent) : ZDialog(QStringLiteral("TF_retpar"), parent)
{
    setWindowTitle(QStringLiteral("Возврат параметров"));
    auto *grid = new QGridLayout(this);
    auto value = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    grid->addWidget(new QLabel(QStringLiteral("№ метрoштока:"), this), 0, 0);
    grid->addWidget(Label2 = value("Label2"), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Частота канала:"), this), 1, 0);
    grid->addWidget(Label3 = value("Label3"), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Мощность передатчика:"), this), 2, 0);
    grid->addWidget(Label5 = value("Label5"), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Версия ПУ:"), this), 3, 0);
    grid->addWidget(Label7 = value("Label7"), 3, 1);
    Button1 = new QPushButton(QStringLiteral("Выход"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    grid->addWidget(Button1, 4, 0, 1, 2, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &TF_retpar::Button1Click);
}

void TF_retpar::fill(int n_ms, int n_kanal, int power, int verspo)
{
    Label2->setText(QString::number(n_ms));
    Label3->setText(QString::number(n_kanal));
    Label5->setText(QString::number(power));
    Label7->setText(QString::number(verspo));
}

void TF_retpar::FormShow() { Button1->setFocus(); }

void TF_retpar::Button1Click() { accept(); }

} // namespace zire
