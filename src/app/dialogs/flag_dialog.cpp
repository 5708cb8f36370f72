// The one-box settings dialog shared by the checksum and trace flags.
#include "flag_dialog.h"

#include "settings_files.h"
#include "widgets.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using zire::ui::named;

FlagDialog::FlagDialog(const QString &name, const QString &caption, const QString &box_text, QWidget *parent)
    : ZDialog(name, parent)
{
    setWindowTitle(caption);
    auto *box = new QVBoxLayout(this);
    box->setSizeConstraint(QLayout::SetFixedSize); // a fixed border
    sCheckBox1 = named<QCheckBox>("sCheckBox1", box_text, this);
    sButton1 = named<QPushButton>("sButton1", QStringLiteral("Сохранить"), this);
    box->addWidget(sCheckBox1);
    box->addWidget(sButton1, 0, Qt::AlignHCenter);
    connect(sButton1, &QPushButton::clicked, this, &FlagDialog::sButton1Click);
}

void FlagDialog::store_flag(qint32 &flag, qint32 value, const QString &file)
{
    flag = value;
    zire::write_settings_ints(file, {value});
}
