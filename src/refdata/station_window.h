// Shipping station window: the one STN row.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;


namespace zire::refdata {

class StationWindow : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit StationWindow(QWidget *parent = nullptr);

    void prepareToShow() override;
    void saveStation(); // "Сохранить"
    void closeWindow(); // "Выход"
    bool nameEditKey(int key);

    QLabel *nameLabel;
    QLineEdit *nameEdit; // NAMESTN
    QPushButton *saveButton;
    QPushButton *exitButton;
};

StationWindow *station_window();

} // namespace zire::refdata
