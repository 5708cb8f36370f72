// Checksum flag dialog.
#include "checksum_dialog.h"

#include "state.h"

#include <QCheckBox>

namespace zire::dialogs {

ChecksumDialog::ChecksumDialog(QWidget *parent)
    : FlagDialog(QStringLiteral("TF_ks"), QStringLiteral("Флаг контрольной  суммы"),
                 QStringLiteral("проверять контрольную сумму "), parent)
{
    escCloses_ = false; // closed by "Сохранить" or the frame only
}

void ChecksumDialog::prepareToShow()
{
    flagBox->setChecked(settings.checksum_flag == 0);
}

void ChecksumDialog::save()
{
    store_flag(settings.checksum_flag, flagBox->isChecked() ? 0 : 1, QStringLiteral("KS.dat"));
    accept();
}

ChecksumDialog *checksum_dialog()
{
    static ChecksumDialog *instance = new ChecksumDialog;
    return instance;
}

} // namespace zire::dialogs
