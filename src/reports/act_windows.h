// The acceptance act's windows: the act window (TF_repaktpriem), the product
// choice (TF_topl) and the tank cars of a waybill (TF_viewakt).
#pragma once
#include "report_work.h"
#include "row_list.h"
#include "zdialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zire::reports {

class ActWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit ActWindow(QWidget *parent = nullptr);
    void prepareToShow() override;

    void reopenTasks();        // a date changed, a radio button clicked
    void reopenConsignments(); // the task list moved
    void showDetails();        // "Подробнее"
    void printAct();           // "Печать"
    Source source() const;

    QLabel *periodCaption;          // Label1
    QDateEdit *fromDate;            // DateTimePicker1
    QLabel *toCaption;              // Label2
    QDateEdit *toDate;              // DateTimePicker2
    QRadioButton *currentData;      // RadioButton1
    QRadioButton *archiveData;      // RadioButton2
    QLabel *taskHeading;            // Label3
    ui::RowList *taskList;          // DBGrid1
    ui::RowList *consignmentList;   // DBGrid2
    QPushButton *printButton;       // Button1
    QPushButton *detailsButton;     // Button2

    QString chosenProductKey; // ChosenProductKey: KODNP picked in TF_topl
};

class ProductChoiceWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit ProductChoiceWindow(QWidget *parent = nullptr);
    // Both lists emptied and filled with the products (KODNP, NAMENP); the first selected.
    void fill(const Rows &products);
    // The KODNP at the selected position; the first product when the text is empty.
    QString chosenKey();

    QLabel *caption;            // Label1
    QComboBox *productCombo;    // ComboBox1
    QComboBox *keyCombo;        // ComboBox2, hidden
    QPushButton *continueButton; // Button1

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class WaybillCarsWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit WaybillCarsWindow(QWidget *parent = nullptr);
    void prepareToShow() override;
    void afterClose() override;

    Source source = Source::Current;
    QString supplierKey; // SupplierKey: KODSEND of the consignment shown

    QLabel *waybillCaption;  // Label1
    QLabel *waybillLabel;    // Label2
    QLabel *supplierCaption; // Label3
    QLabel *supplierLabel;   // Label4
    ui::RowList *carList;    // DBGrid1
};

ActWindow *act_window();
ProductChoiceWindow *product_choice_window();
WaybillCarsWindow *waybill_cars_window();

} // namespace zire::reports
