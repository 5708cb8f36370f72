// The export settings window "Запись в БД IZ.mdb".
#include "export_settings_dialog.h"

#include "messages.h"
#include "outside_change.h"
#include "paths.h"
#include "startup_files.h"
#include "state.h"
#include "text1251.h"
#include "widgets.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zire::ui;

namespace zire::dialogs {

namespace {

constexpr int path_field_size = 250; // bytes of the path in TFD.dat

// A fixed text over several lines: a fixed-size layout does not ask a label
// for its height at a width, so the height is set from it here.
QLabel *wrapped(QLabel *label)
{
    constexpr int width = 460;
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
    return label;
}

// Label3: a path of any length keeps the window's width; the middle of a long
// one gives way, and the tooltip holds it whole. text() stays the full path.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {width_hint, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.drawText(room, alignment(), fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width()));
    }

private:
    static constexpr int width_hint = 380;
};

// The folder a file dialog opens in for a path that names a file or a folder.
QString folder_of(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

ExportSettingsDialog::ExportSettingsDialog(QWidget *parent) : ZDialog(QStringLiteral("TF_tf"), parent)
{
    setWindowTitle(QStringLiteral("Запись в БД IZ.mdb"));
    purposeCaption = wrapped(named<QLabel>(
        "Label1",
        QStringLiteral("При установленном режиме по завершению чтения задания из  ПУ данные о номерах цистерн и "
                       "уровне будут сохранены в БД IZ.mdb(таблица TDATA) .Если выбран режим \"текущая директория\""
                       ", то БД IZ.mdb должна находиться в той же директории, что и прогpамма. "),
        this));
    otherFolderCaption = wrapped(named<QLabel>(
        "Label5",
        QStringLiteral("Если БД IZ.mdb установлена в другой директории, то необходимо снять режим "
                       "\"текущая директория\"  и выбрать необходимую директорию."),
        this));
    exportBox = named<QCheckBox>("CheckBox1", QStringLiteral("вести запись в БД    IZ.mdb"), this);
    storeCaption = named<QLabel>("Label4", QStringLiteral("Данные по БД  IZ.mdb :"), this);
    folderCaption = named<QLabel>("Label2", QStringLiteral("Директория  :"), this);
    pathLabel = named<PathLabel>("Label3", this);
    workFolderBox = named<QCheckBox>("CheckBox2", QStringLiteral(" текущая директория"), this);
    chooseButton = named<QPushButton>("Button2", QStringLiteral("Выбрать директорию"), this);
    saveButton = named<QPushButton>("Button1", QStringLiteral("Сохранить"), this);

    fileDialog = makeFileDialog();

    auto *box = new QVBoxLayout(this);
    box->setSizeConstraint(QLayout::SetFixedSize); // a fixed border
    box->addWidget(purposeCaption);
    box->addWidget(otherFolderCaption);
    box->addWidget(exportBox);
    box->addWidget(storeCaption);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(folderCaption, 0, Qt::AlignTop);
    pathRow->addWidget(pathLabel, 1);
    box->addLayout(pathRow);
    box->addWidget(workFolderBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chooseButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    box->addLayout(buttons);

    connect(workFolderBox, &QCheckBox::clicked, this, &ExportSettingsDialog::workFolderClicked);
    connect(chooseButton, &QPushButton::clicked, this, &ExportSettingsDialog::chooseStore);
    connect(saveButton, &QPushButton::clicked, this, &ExportSettingsDialog::save);
}

QFileDialog *ExportSettingsDialog::makeFileDialog()
{
    auto *dialog = new QFileDialog(this, QStringLiteral("Выбрать и сохранить"));
    dialog->setObjectName(QStringLiteral("SaveDialog1"));
    // Qt's own dialog: the same on every desktop, and one a test can drive.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("MS Access Files (*.mdb *.MDB)"));
    return dialog;
}

QMap<QString, QString> ExportSettingsDialog::settingValues()
{
    return {{QStringLiteral("EXPORT_SWITCH"), QString::number(settings.export_switch)},
            {QStringLiteral("EXPORT_IN_WORK_FOLDER"), QString::number(settings.export_in_work_folder)},
            {QStringLiteral("EXPORT_PATH"), export_path_text()}};
}

void ExportSettingsDialog::prepareToShow()
{
    shownValues_ = settingValues();
    exportBox->setChecked(settings.export_switch != 0);
    workFolderBox->setChecked(settings.export_in_work_folder == 1);
    if (settings.export_in_work_folder == 1) {
        showWorkFolder();
        fileDialog->setDirectory(settings.working_folder);
    } else {
        chooseButton->setEnabled(true);
        showPath(export_path_text());
        fileDialog->setDirectory(folder_of(pathLabel->text()));
    }
}

void ExportSettingsDialog::showPath(const QString &path)
{
    pathLabel->setText(path);
    pathLabel->setToolTip(path);
}

void ExportSettingsDialog::showWorkFolder()
{
    showPath(settings.working_folder);
    chooseButton->setEnabled(false);
}

void ExportSettingsDialog::workFolderClicked()
{
    const bool ticked = workFolderBox->isChecked();
    settings.export_in_work_folder = ticked ? 1 : 0;
    if (ticked) {
        showWorkFolder();
        return;
    }
    chosenFile.clear();
    runFileDialog();
    // A cancelled dialog has ticked the box again.
    chooseButton->setEnabled(!workFolderBox->isChecked());
}

void ExportSettingsDialog::chooseStore()
{
    if (settings.export_in_work_folder == 1) {
        chosenFile.clear();
        fileDialog->setDirectory(settings.working_folder);
    } else {
        chosenFile = pathLabel->text();
        fileDialog->setDirectory(folder_of(chosenFile));
    }
    runFileDialog();
}

void ExportSettingsDialog::runFileDialog()
{
    // Each run starts with an empty file name: selectFile("") leaves the last
    // one in the name field, so a fresh dialog takes the old one's folder over.
    const QString folder = fileDialog->directory().absolutePath();
    delete fileDialog;
    fileDialog = makeFileDialog();
    fileDialog->setDirectory(folder);
    if (exec_modal(*fileDialog) == QDialog::Accepted)
        takeChosenFile();
    fileDialogClosed();
}

void ExportSettingsDialog::takeChosenFile() { chosenFile = fileDialog->selectedFiles().value(0); }

void ExportSettingsDialog::fileDialogClosed()
{
    if (chosenFile.isEmpty()) {
        // Cancelled without a name: back to the working folder.
        workFolderBox->setChecked(true);
        settings.export_in_work_folder = 1;
        showWorkFolder();
    } else {
        showPath(chosenFile);
    }
}

void ExportSettingsDialog::save() { accept(); }

bool ExportSettingsDialog::mayClose()
{
    // The switch as it was before this window: a box just ticked does not count yet.
    if (settings.export_switch != 0 && settings.export_in_work_folder == 0 && pathLabel->text().isEmpty()) {
        show_message(QStringLiteral("Выберите директорию для IZ.mdb"));
        return false;
    }
    // The mode this closing will store, whatever TFD.dat held.
    if (workFolderBox->isChecked())
        return true;
    // TFD.dat holds the path in Windows-1251: a character it cannot hold
    // would come back as another, and every export would miss the file.
    if (const QString outside = outside_cp1251(pathLabel->text()); !outside.isEmpty()) {
        show_message(QStringLiteral("Путь к файлу содержит символы, недопустимые в кодировке Windows-1251: ")
                     + outside + QStringLiteral("! Выберите другой файл."));
        return false;
    }
    if (to_cp1251(pathLabel->text()).size() > path_field_size) {
        show_message(QStringLiteral("Слишком длинный путь к файлу (не более 250 байт)!"));
        return false;
    }
    return true;
}

void ExportSettingsDialog::afterClose()
{
    settings.export_switch = exportBox->isChecked() ? 1 : 0;
    settings.export_in_work_folder = workFolderBox->isChecked() ? 1 : 0;
    // The working folder, unused while ticked, is kept as far as it fits.
    QByteArray path = to_cp1251(pathLabel->text()).left(path_field_size);
    path.append(QByteArray(path_field_size - path.size(), '\0'));
    settings.export_path = path;
    // The settings hold for this run all the same; the next start would find the old ones.
    if (!save_export_file()) {
        show_message(QStringLiteral("Не удалось записать файл ") + data_file(QStringLiteral("TFD.dat"))
                     + QStringLiteral("! Установки записи в БД IZ.mdb действуют до выхода из программы."));
        return;
    }
    // A closing that changed nothing is no event.
    const QMap<QString, QString> now = settingValues();
    if (now == shownValues_)
        return;
    JournalEvent e;
    e.kind = QStringLiteral("EXPORT_SETTINGS");
    e.object = QStringLiteral("SETTINGS");
    e.object_key = QStringLiteral("TFD.dat");
    e.before = shownValues_;
    e.after = now;
    record_outside_change(e);
}

ExportSettingsDialog *export_settings_dialog()
{
    static ExportSettingsDialog *instance = new ExportSettingsDialog;
    return instance;
}

} // namespace zire::dialogs
