// The one-box settings dialog shared by the checksum and trace flags.
#include "flag_dialog.h"

#include "settings_files.h"
#include "widgets.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using zire::ui::named;

namespace zire::dialogs {

// The three strings only fill the title and the box text; name goes to ZDialog. Each subclass
// gives its own.
FlagDialog::FlagDialog(const QString &name, const QString &caption, const QString &box_text, QWidget *parent)
    : ZDialog(name, parent)
{
    setWindowTitle(caption);
    auto *box = new QVBoxLayout(this);
    box->setSizeConstraint(QLayout::SetFixedSize); // a fixed border
    flagBox = named<QCheckBox>("sCheckBox1", box_text, this);
    saveButton = named<QPushButton>("sButton1", QStringLiteral("Сохранить"), this);
    box->addWidget(flagBox);
    box->addWidget(saveButton, 0, Qt::AlignHCenter);
    // save is pure virtual here, so this connection calls the subclass's own save.
    connect(saveButton, &QPushButton::clicked, this, &FlagDialog::save);
}

void FlagDialog::store_flag(qint32 &flag, qint32 value, const QString &file)
{
    // The flag is set before the file is written, so the value in memory changes whether or not
    // the write succeeds.
    flag = value;
    zire::write_settings_ints(file, {value});
}

} // namespace zire::dialogs
