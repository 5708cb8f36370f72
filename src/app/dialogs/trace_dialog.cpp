// Trace flag dialog.
#include "trace_dialog.h"

#include "state.h"

#include <QCheckBox>

namespace zire::dialogs {

TraceDialog::TraceDialog(QWidget *parent)
    : FlagDialog(QStringLiteral("TF_vedprot"), QStringLiteral("Ведение протокола"), QStringLiteral("вести протокол"),
                 parent)
{
}

void TraceDialog::prepareToShow()
{
    flagBox->setChecked(settings.trace_flag != 0);
}

void TraceDialog::afterClose()
{
    // Every closing saves, so start-up always finds VP.dat afterwards.
    store_flag(settings.trace_flag, flagBox->isChecked() ? 1 : 0, QStringLiteral("VP.dat"));
}

void TraceDialog::save() { accept(); }

TraceDialog *trace_dialog()
{
    static TraceDialog *instance = new TraceDialog;
    return instance;
}

} // namespace zire::dialogs
