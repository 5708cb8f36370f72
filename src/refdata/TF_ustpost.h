// Suppliers window: the list of suppliers (POSTAV) with adding, editing and deleting.
#pragma once
#include "refwindow.h"

class TF_ustpost : public zire::refdata::ListWindow {
    Q_OBJECT
public:
    explicit TF_ustpost(QWidget *parent = nullptr);

    void Button2Click(); // "Добавить"
    void Button3Click(); // "Редактировать"
    bool Edit1KeyDown(int key);

    QLineEdit *Edit1;
    QPushButton *Button3;
};

TF_ustpost *F_ustpost();
