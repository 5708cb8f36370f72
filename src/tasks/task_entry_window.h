// Entry window of a standard task: its tank cars one record at a time into
// the working table TTN_TIME, then saved as one task (new, or edited).
#pragma once
#include "row_list.h"
#include "tasks_store.h"
#include "zdialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zire::tasks {

class TaskEntryWindow : public ui::ZDialog {
    Q_OBJECT
public:
    enum class Mode { NewTask = 0, EditTask = 1 };

    explicit TaskEntryWindow(QWidget *parent = nullptr);

    // What the opener sets before showing the window.
    Mode mode = Mode::NewTask;
    QString operatorName;
    // Mode 1: the edited task's number (shown in Label2).
    void prepareNewTask(const QString &operator_name);
    void prepareEditing(int task_number, const QString &operator_name);

    // Shows the window modally, unless there is no product or no supplier to
    // pick: then it says where to add them and stays closed (false).
    bool openModal();

    void prepareToShow() override;
    void afterClose() override;

    // Handlers of the buttons.
    void nextRecord();      // "Следущая"
    void previousRecord();  // "Предыдущая"
    void deleteRecord();    // "Удалить"
    void viewTask();        // "Просмотр"
    void saveTask();        // "Сохранить"
    // Stores the record on screen and moves by step (+1 or -1); false when refused or failed.
    bool storeRecord(int step);
    // Enter on the product list, on the type list.
    void pickProduct();
    void pickType();
    // The check on leaving a number field (height, temperature, density, mass); false when refused.
    bool leaveNumberField(QLineEdit *field);

    int currentRecord() const { return current_record_; }
    // KODNP of the product that Label6 shows (-1 when none is picked).
    int pickedProductKey() const { return picked_product_key_; }
    int recordCount() const { return record_count_; }
    int taskNumber() const;

    QLabel *taskNumberLabel;    // Label2
    QLabel *recordNumberLabel;  // Label11
    QLabel *recordCountLabel;   // Label13
    QLabel *productNameLabel;   // Label6
    QLabel *typeNameLabel;      // Label14
    QLabel *typeNumberLabel;    // Label15, hidden
    QComboBox *supplierCombo;   // ComboBox2
    QComboBox *supplierKeys;    // ComboBox3, hidden
    QLineEdit *waybillEdit;     // Edit2
    QLineEdit *tankCarEdit;     // Edit1
    QLineEdit *passportEdit;    // Edit3
    QLineEdit *heightEdit;      // Edit4
    QLineEdit *temperatureEdit; // Edit5
    QLineEdit *densityEdit;     // Edit6
    QLineEdit *massEdit;        // Edit7
    QComboBox *sealCombo;       // ComboBox1
    ui::RowList *productList;   // DBGrid1
    ui::RowList *typeList;      // DBGrid3
    QPushButton *nextButton;     // Button1
    QPushButton *previousButton; // Button2
    QPushButton *exitButton;     // Button3
    QPushButton *saveButton;     // Button4
    QPushButton *viewButton;     // Button5
    QPushButton *deleteButton;   // Button6

private:
    // db_work for the working table: rows lost with a reconnect are told to
    // the operator and the window starts over from what is stored.
    bool onWorkingRows(const std::function<void()> &work);
    void startOver();
    bool started_over_ = false; // the last onWorkingRows began the window again
    void showRecord();
    void showCounters();
    void clearRecordFields();
    TankCarRecord recordOnScreen() const;
    bool fieldKey(QWidget *field, QKeyEvent *e);
    bool numberTyped(QLineEdit *field, const QString &text) const;
    void showPickedProduct(const QSqlRecord &row);

    int current_record_ = 1;
    int record_count_ = 1;
    int max_records_ = 100;
    int task_number_ = 0;     // mode 1: the edited task
    // What is stored is what Label6 shows, never the row the product list's
    // cursor happens to stand on (arrows, clicks and type-ahead move it).
    int picked_product_key_ = -1;
    QString confirmed_number_; // a tank-car number kept despite its check digit
    QList<QWidget *> chain_;
};

TaskEntryWindow *task_entry_window();

} // namespace zire::tasks
