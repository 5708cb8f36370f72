// Trace flag dialog, stored in VP.dat on every closing.
#pragma once
#include "flag_dialog.h"


namespace zire::dialogs {

class TraceDialog : public FlagDialog {
    Q_OBJECT
public:
    explicit TraceDialog(QWidget *parent = nullptr);

    void prepareToShow() override;
    void afterClose() override;
    void save() override; // "Сохранить"
    // flagBox ticked = write the exchange trace
};

TraceDialog *trace_dialog();

} // namespace zire::dialogs
