// The archiving window (TF_arxiv).
#pragma once
#include "zdialog.h"

class QDateEdit;
class QLabel;
class QPushButton;

namespace zire::reports {

class ArchiveWindow : public ui::ZDialog {
    Q_OBJECT
public:
    explicit ArchiveWindow(QWidget *parent = nullptr);
    void prepareToShow() override;

    void archive(); // "Выполнить"

    QLabel *warning;         // Label1
    QDateEdit *dayPicker;    // DateTimePicker1
    QPushButton *runButton;  // Button1
    QPushButton *exitButton; // sBitBtn1
};

ArchiveWindow *archive_window();

} // namespace zire::reports
