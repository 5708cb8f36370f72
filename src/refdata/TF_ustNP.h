// Products window: the list of products (NP) with adding, editing and deleting.
#pragma once
#include "refwindow.h"

class TF_ustNP : public zire::refdata::ListWindow {
    Q_OBJECT
public:
    explicit TF_ustNP(QWidget *parent = nullptr);

    void Button2Click(); // "Добавить"
    void Button3Click(); // "Редактировать"
    bool Edit1KeyDown(int key);
    bool Edit2KeyDown(int key);

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *Button3;
};

TF_ustNP *F_ustNP();
