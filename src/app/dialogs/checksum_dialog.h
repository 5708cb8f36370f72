// Checksum flag dialog, stored in KS.dat.
#pragma once
#include "flag_dialog.h"


namespace zire::dialogs {

class ChecksumDialog : public FlagDialog {
    Q_OBJECT
public:
    explicit ChecksumDialog(QWidget *parent = nullptr);

    void prepareToShow() override;
    void save() override; // "Сохранить"
    // flagBox ticked = frames carry a checksum (flag 0)
};

ChecksumDialog *checksum_dialog();

} // namespace zire::dialogs
