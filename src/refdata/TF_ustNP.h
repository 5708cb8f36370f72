// Products window: the list of products (NP) with adding, editing and deleting.
#pragma once
#include "reflist.h"
#include "zdialog.h"

class QLineEdit;
class QLabel;
class QPushButton;

class TF_ustNP : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_ustNP(QWidget *parent = nullptr);

    void FormShow() override;
    void Button2Click(); // "Добавить"
    void Button3Click(); // "Редактировать"
    void Button5Click(); // "Удалить"
    void Button4Click(); // "Выход"
    bool Edit1KeyDown(int key);
    bool Edit2KeyDown(int key);

    QLabel *Label3;
    QLabel *Label4;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    zire::refdata::RefList *DBGrid1;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *Button5;
    QPushButton *Button4;

private:
    void reopen();
};

TF_ustNP *F_ustNP();
