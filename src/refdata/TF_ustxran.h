// Custodian organisation and bailor window: one XRAN row per kind.
#pragma once
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TF_ustxran : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_ustxran(QWidget *parent = nullptr);

    void FormShow() override;
    void Button1Click(); // "Сохранить"
    void Button2Click(); // "Выход"
    bool EditKeyDown(QLineEdit *edit, int key);

    // Set by the menu before showing: 1 custodian organisation, 2 bailor (XRAN.PR).
    int Kind = 1;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLineEdit *Edit1; // NAMEX
    QLineEdit *Edit2; // ADDR
    QLineEdit *Edit3; // TEL
    QLineEdit *Edit4; // FAX
    QPushButton *Button1;
    QPushButton *Button2;
};

TF_ustxran *F_ustxran();
