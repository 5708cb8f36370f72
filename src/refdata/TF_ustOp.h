// Operators window: the list of operators (OPERATOR) with adding and deleting.
#pragma once
#include "refwindow.h"

class TF_ustOp : public zire::refdata::ListWindow {
    Q_OBJECT
public:
    explicit TF_ustOp(QWidget *parent = nullptr);

    void Button2Click(); // "Добавить"
    bool Edit1KeyDown(int key);
    bool Edit2KeyDown(int key);

    QLabel *Label5;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
};

TF_ustOp *F_ustOp();
