// Operators window: the list of operators (OPERATOR) with adding and deleting.
#pragma once
#include "list_window.h"


namespace zire::refdata {

class OperatorsWindow : public zire::refdata::ListWindow {
    Q_OBJECT
public:
    explicit OperatorsWindow(QWidget *parent = nullptr);

    void addOperator(); // "Добавить"
    bool nameEditKey(int key);
    bool codeEditKey(int key);

    QLabel *optionalHint;
    QLineEdit *nameEdit;
    QLineEdit *codeEdit;
};

OperatorsWindow *operators_window();

} // namespace zire::refdata
