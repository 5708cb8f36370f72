// Checksum flag dialog.
#include "TF_ks.h"

#include "process_values.h"
#include "settings_files.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zire;

TF_ks::TF_ks(QWidget *parent) : ZDialog(QStringLiteral("TF_ks"), parent)
{
    setWindowTitle(QStringLiteral("Флаг контрольной  суммы"));
    auto *box = new QVBoxLayout(this);
    sCheckBox1 = new QCheckBox(QStringLiteral("проверять контрольную сумму "), this);
    sCheckBox1->setObjectName(QStringLiteral("sCheckBox1"));
    sButton1 = new QPushButton(QStringLiteral("Сохранить"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setAutoDefault(false);
    box->addWidget(sCheckBox1);
    box->addWidget(sButton1, 0, Qt::AlignHCenter);
    connect(sButton1, &QPushButton::clicked, this, &TF_ks::sButton1Click);
}

void TF_ks::FormShow()
{
    sCheckBox1->setChecked(settings.checksum_flag == 0);
}

void TF_ks::sButton1Click()
{
    settings.checksum_flag = sCheckBox1->isChecked() ? 0 : 1;
    write_settings_ints(QStringLiteral("KS.dat"), {settings.checksum_flag});
    accept();
}

TF_ks *F_ks()
{
    static TF_ks *instance = new TF_ks;
    return instance;
}
