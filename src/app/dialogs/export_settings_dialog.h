// The export settings window: whether each reading goes to the measurements
// store IZ.mdb, and where that file is; stored in TFD.dat on every closing.
#pragma once
#include "zdialog.h"

#include <QMap>
#include <QString>

class QCheckBox;
class QFileDialog;
class QLabel;
class QPushButton;

namespace zire::dialogs {

class ExportSettingsDialog : public zire::ui::ZDialog {
    Q_OBJECT
public:
    explicit ExportSettingsDialog(QWidget *parent = nullptr);

    void prepareToShow() override;
    // Export on with a file of its own but none chosen, or a path that does
    // not fit TFD.dat: the window stays open.
    bool mayClose() override;
    // Takes the boxes and the path over and writes TFD.dat.
    void afterClose() override;

    void workFolderClicked();   // CheckBox2 clicked by the operator
    void chooseStore();         // "Выбрать директорию"
    void save();                // "Сохранить"
    // The file dialog's steps: the name it is about to close with, then its closing.
    void takeChosenFile();
    void fileDialogClosed();

    QLabel *purposeCaption;     // Label1
    QLabel *otherFolderCaption; // Label5
    QLabel *storeCaption;       // Label4
    QLabel *folderCaption;      // Label2
    QLabel *pathLabel;          // Label3: the path in use
    QCheckBox *exportBox;       // CheckBox1: export at the end of each reading
    QCheckBox *workFolderBox;   // CheckBox2: IZ.mdb in the working folder
    QPushButton *chooseButton;  // Button2
    QPushButton *saveButton;    // Button1
    QFileDialog *fileDialog;    // SaveDialog1
    QString chosenFile;         // the file name the dialog last returned

private:
    QFileDialog *makeFileDialog();
    // The settings as the journal of changes records them.
    static QMap<QString, QString> settingValues();
    QMap<QString, QString> shownValues_; // as they were when the window opened
    void showPath(const QString &path);
    void showWorkFolder();
    void runFileDialog();
};

ExportSettingsDialog *export_settings_dialog();

} // namespace zire::dialogs
