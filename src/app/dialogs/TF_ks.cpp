// Checksum flag dialog.
#include "TF_ks.h"

#include "state.h"

#include <QCheckBox>

using namespace zire;

TF_ks::TF_ks(QWidget *parent)
    : FlagDialog(QStringLiteral("TF_ks"), QStringLiteral("Флаг контрольной  суммы"),
                 QStringLiteral("проверять контрольную сумму "), parent)
{
    escCloses_ = false; // closed by "Сохранить" or the frame only
}

void TF_ks::FormShow()
{
    sCheckBox1->setChecked(settings.checksum_flag == 0);
}

void TF_ks::sButton1Click()
{
    store_flag(settings.checksum_flag, sCheckBox1->isChecked() ? 0 : 1, QStringLiteral("KS.dat"));
    accept();
}

TF_ks *F_ks()
{
    static TF_ks *instance = new TF_ks;
    return instance;
}
