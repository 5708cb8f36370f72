// Trace flag dialog.
#include "TF_vedprot.h"

#include "state.h"

#include <QCheckBox>

using namespace zire;

TF_vedprot::TF_vedprot(QWidget *parent)
    : FlagDialog(QStringLiteral("TF_vedprot"), QStringLiteral("Ведение протокола"), QStringLiteral("вести протокол"),
                 parent)
{
}

void TF_vedprot::FormShow()
{
    sCheckBox1->setChecked(settings.trace_flag != 0);
}

void TF_vedprot::FormClose()
{
    // Every closing saves, so start-up always finds VP.dat afterwards.
    store_flag(settings.trace_flag, sCheckBox1->isChecked() ? 1 : 0, QStringLiteral("VP.dat"));
}

void TF_vedprot::sButton1Click() { accept(); }

TF_vedprot *F_vedprot()
{
    static TF_vedprot *instance = new TF_vedprot;
    return instance;
}
