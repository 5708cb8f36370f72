// A dialog of one check box and "Сохранить" over a single settings flag.
#pragma once
#include "zdialog.h"

#include <QtGlobal>

class QCheckBox;
class QPushButton;


namespace zire::dialogs {

class FlagDialog : public zire::ui::ZDialog {
    Q_OBJECT
public:
    virtual void save() = 0; // "Сохранить"

    QCheckBox *flagBox;
    QPushButton *saveButton;

protected:
    FlagDialog(const QString &name, const QString &caption, const QString &box_text, QWidget *parent);
    // Sets the flag and writes it to its file in the data folder (created when
    // missing); a file that cannot be written leaves the value for this run only.
    static void store_flag(qint32 &flag, qint32 value, const QString &file);
};

} // namespace zire::dialogs
