// "Возврат параметров": the dipstick parameters the console reported.
#pragma once
#include "protocol.h"
#include "zdialog.h"

#include <QLabel>
#include <QPushButton>

namespace zire {

class ConsoleParametersWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit ConsoleParametersWindow(QWidget *parent = nullptr);
    void fill(const ConsoleParameters &parameters);
    void prepareToShow() override;
    void leave();

    QLabel *dipstickNumberLabel, *channelLabel, *powerLabel, *versionLabel;
    QPushButton *exitButton;
};

ConsoleParametersWindow *console_parameters_window();

} // namespace zire
