#include "upgrade_window.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace zire {

UpgradeWindow::UpgradeWindow(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("UpgradeWindow"));
    setWindowTitle(upgrade_window_caption);
    auto *layout = new QVBoxLayout(this);
    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));
    stepLabel->setMinimumWidth(480);
    stepLabel->setWordWrap(true);
    layout->addWidget(stepLabel);
}

void UpgradeWindow::showStep(const QString &statement)
{
    stepLabel->setText(statement.trimmed());
    if (!isVisible())
        show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace zire
