// Trace flag dialog.
#include "TF_vedprot.h"

#include "process_values.h"
#include "settings_files.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zire;

TF_vedprot::TF_vedprot(QWidget *parent) : ZDialog(QStringLiteral("TF_vedprot"), parent)
{
    setWindowTitle(QStringLiteral("Ведение протокола"));
    auto *box = new QVBoxLayout(this);
    sCheckBox1 = new QCheckBox(QStringLiteral("вести протокол"), this);
    sCheckBox1->setObjectName(QStringLiteral("sCheckBox1"));
    sButton1 = new QPushButton(QStringLiteral("Сохранить"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setAutoDefault(false);
    box->addWidget(sCheckBox1);
    box->addWidget(sButton1, 0, Qt::AlignHCenter);
    connect(sButton1, &QPushButton::clicked, this, &TF_vedprot::sButton1Click);
}

void TF_vedprot::FormShow()
{
    sCheckBox1->setChecked(settings.trace_flag != 0);
}

void TF_vedprot::FormClose()
{
    // Every closing saves, so start-up always finds VP.dat afterwards.
    settings.trace_flag = sCheckBox1->isChecked() ? 1 : 0;
    write_settings_ints(QStringLiteral("VP.dat"), {settings.trace_flag});
}

void TF_vedprot::sButton1Click() { accept(); }

TF_vedprot *F_vedprot()
{
    static TF_vedprot *instance = new TF_vedprot;
    return instance;
}
