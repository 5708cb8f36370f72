// Custodian organisation and bailor window: one XRAN row per kind.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;


namespace zire::refdata {

// Which XRAN row the window shows (its PR value).
enum class PartyKind { Custodian = 1, Bailor = 2 };

class PartyWindow : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit PartyWindow(QWidget *parent = nullptr);

    void prepareToShow() override;
    void saveParty(); // "Сохранить"
    void closeWindow(); // "Выход"
    bool fieldKey(QLineEdit *edit, int key);

    PartyKind kind = PartyKind::Custodian; // set by the menu before showing

    QLabel *nameLabel;
    QLabel *addressLabel;
    QLabel *phoneLabel;
    QLabel *faxLabel;
    QLineEdit *nameEdit; // NAMEX
    QLineEdit *addressEdit; // ADDR
    QLineEdit *phoneEdit; // TEL
    QLineEdit *faxEdit; // FAX
    QPushButton *saveButton;
    QPushButton *exitButton;
};

PartyWindow *party_window();

} // namespace zire::refdata
