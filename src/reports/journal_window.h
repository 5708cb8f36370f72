// The window "Журнал изменений": the events of a period, by kind and by tank car or task, printable.
#pragma once
#include "journal_store.h"
#include "zdialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zire::ui {
class RowList;
}

namespace zire::reports {

class JournalWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit JournalWindow(QWidget *parent = nullptr);
    void prepareToShow() override;

    // Reads the events of the filter again; a date, the kind or Enter in a number field runs it.
    void reopenEvents();
    // "Печать": the events listed, in the preview, where they print and save as PDF.
    void printJournal();
    JournalFilter filter() const;

    QLabel *periodCaption;     // PeriodCaption
    QDateEdit *fromDate;       // DateFrom
    QLabel *toCaption;         // ToCaption
    QDateEdit *toDate;         // DateTo
    QLabel *kindCaption;       // KindCaption
    QComboBox *kindCombo;      // KindFilter: "все" and each kind by its caption, the code as item data
    QLabel *tankCarCaption;    // TankCarCaption
    QLineEdit *tankCarEdit;    // TankCarFilter
    QLabel *taskCaption;       // TaskCaption
    QLineEdit *taskEdit;       // TaskFilter
    ui::RowList *eventList;    // EventList
    QLabel *countLabel;        // EventCount: how many listed, and whether the period holds more
    QPushButton *printButton;  // PrintButton
    QPushButton *exitButton;   // ExitButton

private:
    // The filter the list was read with: what "Печать" prints under its title.
    JournalFilter listed_;
    Rows listedRows_;
    bool filling_ = false; // prepareToShow sets the controls: one reading at its end
};

JournalWindow *journal_window();

} // namespace zire::reports
