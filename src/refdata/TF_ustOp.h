// Operators window: the list of operators (OPERATOR) with adding and deleting.
#pragma once
#include "reflist.h"
#include "zdialog.h"

class QLineEdit;
class QLabel;
class QPushButton;

class TF_ustOp : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit TF_ustOp(QWidget *parent = nullptr);

    void FormShow() override;
    void Button2Click(); // "Добавить"
    void Button5Click(); // "Удалить"
    void Button4Click(); // "Выход"
    bool Edit1KeyDown(int key);
    bool Edit2KeyDown(int key);

    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    zire::refdata::RefList *DBGrid1;
    QPushButton *Button2;
    QPushButton *Button5;
    QPushButton *Button4;

private:
    void reopen();
};

TF_ustOp *F_ustOp();
