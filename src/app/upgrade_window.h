// The small window shown while start-up brings an older database up to date.
#pragma once
#include <QLabel>
#include <QWidget>

namespace zire {

inline const QString upgrade_window_caption = QStringLiteral("Обновление базы данных…");

class UpgradeWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpgradeWindow(QWidget *parent = nullptr);
    // Shows the statement that runs next and lets the window paint (input
    // stays queued: nothing else may touch the database meanwhile).
    void showStep(const QString &statement);

    QLabel *stepLabel = nullptr;
};

} // namespace zire
