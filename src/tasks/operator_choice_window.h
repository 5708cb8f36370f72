// Operator window of a standard task: who forms it, typed or picked from the
// operators list, before the entry window opens.
#pragma once
#include "row_list.h"
#include "zdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zire::tasks {

class OperatorChoiceWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit OperatorChoiceWindow(QWidget *parent = nullptr);
    void prepareToShow() override;
    void afterClose() override;

    void continueToEntry(); // "Продолжить"
    void copyOperatorName(); // the list's row into the name field

    QLabel *hintLabel;          // Label1
    QLineEdit *nameEdit;        // Edit2
    ui::RowList *operatorList;  // DBGrid2
    QPushButton *continueButton; // Button1
    QPushButton *exitButton;     // Button2
};

OperatorChoiceWindow *operator_choice_window();

} // namespace zire::tasks
