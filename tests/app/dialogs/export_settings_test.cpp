// The export settings window: its texts, the file dialog's steps, the close
// checks and the 258 bytes of TFD.dat it writes on closing.
#include "export_settings_dialog.h"
#include "keys.h"
#include "messages.h"
#include "settings_files.h"
#include "startup_files.h"
#include "state.h"
#include "testsupport.h"
#include "text1251.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::dialogs;
using namespace zire::test;
using zire::ui::Capture;

namespace {

// Encodes the path in Windows-1251 and pads it with zero bytes to 250. For example, a 60-byte path
// gets 190 zeros. Callers pass only paths that fit.
QByteArray path_field(const QString &path)
{
    const QByteArray bytes = to_cp1251(path);
    return bytes + QByteArray(250 - bytes.size(), '\0');
}

// Builds the expected TFD.dat: the export switch and the working-folder mode as two int32 values,
// then the path field, for 258 bytes in all.
QByteArray tfd(qint32 export_switch, qint32 in_work_folder, const QString &path)
{
    return pack_int32({export_switch, in_work_folder}) + path_field(path);
}

class ExportSettings : public ::testing::Test {
protected:
    // Each test gets its own temporary home, so each TFD.dat written lands there and no file
    // carries over to the next test.
    TempHome home;
    Capture capture;
    // Copies the global settings before SetUp changes them. TearDown puts the copy back.
    Settings saved = settings;
    // One dialog object serves the whole test. Tests that show it twice reuse the same widgets and
    // file dialog.
    ExportSettingsDialog *w = export_settings_dialog();
    // Ends with "/" because Label3 and the file dialog's folder are compared with this exact text.
    // The Cyrillic names exercise the Windows-1251 field.
    QString work = home.path() + "/Рабочая папка/";
    QString store = home.path() + "/хранилище/IZ.mdb";

    void SetUp() override
    {
        QDir().mkpath(work);
        QDir().mkpath(home.path() + "/хранилище");
        settings.working_folder = work;
        // As start-up leaves them without TFD.dat.
        settings.export_switch = 1;
        settings.export_in_work_folder = 1;
        settings.export_path = QByteArray(250, '\0');
    }
    void TearDown() override
    {
        // Every scripted dialog must have been used and the window closed, so each test's steps
        // have to end with a save or Esc.
        EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("; ").toStdString();
        EXPECT_EQ(capture.pendingScripts(), 0);
        EXPECT_FALSE(w->isVisible());
        settings = saved;
    }

    void inWindow(const std::function<void()> &steps)
    {
        // The steps run once the window named "TF_tf" is shown. showModal returns only after the
        // steps close it.
        capture.script("TF_tf", [steps](QDialog &) { steps(); });
        w->showModal();
    }
    // Queues one script for the next showing of SaveDialog1. Scripts are used in the order queued,
    // as the tests that queue two rely on.
    void chooseInFileDialog(const QString &file)
    {
        capture.script("SaveDialog1", [file](QDialog &d) {
            static_cast<QFileDialog &>(d).selectFile(file);
            d.accept(); // QDialog's accept is public: QFileDialog's own runs
        });
    }
    void cancelFileDialog()
    {
        capture.script("SaveDialog1", [](QDialog &d) { d.reject(); });
    }
};

} // namespace

TEST_F(ExportSettings, AFirstStartShowsTheDefaultsAndClosingWritesTheWholeFile)
{
    // No TFD.dat exists yet, so the window shows the SetUp defaults.
    ASSERT_FALSE(load_export_file());
    inWindow([this] {
        EXPECT_EQ(w->windowTitle(), "Запись в БД IZ.mdb");
        EXPECT_EQ(child<QLabel>(*w, "Label1")->text(),
                  "При установленном режиме по завершению чтения задания из  ПУ данные о номерах цистерн и уровне "
                  "будут сохранены в БД IZ.mdb(таблица TDATA) .Если выбран режим \"текущая директория\", то БД "
                  "IZ.mdb должна находиться в той же директории, что и прогpамма. ");
        EXPECT_EQ(child<QLabel>(*w, "Label5")->text(),
                  "Если БД IZ.mdb установлена в другой директории, то необходимо снять режим \"текущая директория\"  "
                  "и выбрать необходимую директорию.");
        EXPECT_EQ(child<QLabel>(*w, "Label4")->text(), "Данные по БД  IZ.mdb :");
        EXPECT_EQ(child<QLabel>(*w, "Label2")->text(), "Директория  :");
        EXPECT_EQ(child<QLabel>(*w, "Label3")->text(), work);
        EXPECT_EQ(child<QCheckBox>(*w, "CheckBox1")->text(), "вести запись в БД    IZ.mdb");
        EXPECT_TRUE(w->exportBox->isChecked());
        EXPECT_EQ(child<QCheckBox>(*w, "CheckBox2")->text(), " текущая директория");
        EXPECT_TRUE(w->workFolderBox->isChecked());
        EXPECT_EQ(child<QPushButton>(*w, "Button2")->text(), "Выбрать директорию");
        EXPECT_FALSE(w->chooseButton->isEnabled());
        EXPECT_EQ(child<QPushButton>(*w, "Button1")->text(), "Сохранить");
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(w->minimumSize(), w->maximumSize());

        // The file dialog already exists as a child before it is ever opened. It is set up to
        // start in the working folder.
        auto *dialog = w->findChild<QFileDialog *>("SaveDialog1");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Выбрать и сохранить");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"MS Access Files (*.mdb *.MDB)"});
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->directory().absolutePath() + "/", work);
        // Saving writes all 258 bytes, and load_export_file then reads them back as the working
        // folder path.
        w->saveButton->click();
    });
    const QByteArray written = read_file(home.data("TFD.dat"));
    EXPECT_EQ(written.size(), 258);
    EXPECT_EQ(written, tfd(1, 1, work));
    ASSERT_TRUE(load_export_file());
    EXPECT_EQ(export_path_text(), work);
}

TEST_F(ExportSettings, AFileOfItsOwnIsChosenAfterUntickingTheWorkingFolder)
{
    settings.export_switch = 0;
    chooseInFileDialog(store);
    inWindow([this] {
        w->exportBox->click();
        // Unticking the working folder opens the file dialog at once. The settings take the new
        // mode before any save.
        w->workFolderBox->click();
        EXPECT_EQ(settings.export_in_work_folder, 0) << "taken at once";
        EXPECT_EQ(w->pathLabel->text(), store);
        EXPECT_TRUE(w->chooseButton->isEnabled());
        w->saveButton->click();
    });
    // The file dialog is shown once, straight after the window itself.
    EXPECT_EQ(capture.shown, (QStringList{"TF_tf", "SaveDialog1"}));
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(1, 0, store));
    EXPECT_EQ(export_path_text(), store);
}

TEST_F(ExportSettings, CancellingTheFileDialogAfterUntickingTicksTheWorkingFolderAgain)
{
    cancelFileDialog();
    inWindow([this] {
        // A cancel after unticking reverts to working-folder mode: the box is ticked again, the
        // mode is 1 and the button is disabled.
        w->workFolderBox->click();
        EXPECT_TRUE(w->workFolderBox->isChecked());
        EXPECT_EQ(settings.export_in_work_folder, 1);
        EXPECT_EQ(w->pathLabel->text(), work);
        EXPECT_FALSE(w->chooseButton->isEnabled());
        w->saveButton->click();
    });
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(1, 1, work));
}

TEST_F(ExportSettings, ChoosingAgainStartsAtTheFileInUseAndACancelKeepsIt)
{
    settings.export_in_work_folder = 0;
    settings.export_path = path_field(store);
    const QString other = home.path() + "/другой.mdb";
    // The first script checks that the dialog opens in the folder of the file in use, then
    // cancels. The second script picks another file.
    capture.script("SaveDialog1", [this](QDialog &d) {
        EXPECT_EQ(static_cast<QFileDialog &>(d).directory().absolutePath(), home.path() + "/хранилище");
        d.reject();
    });
    chooseInFileDialog(other);
    inWindow([this, other] {
        EXPECT_FALSE(w->workFolderBox->isChecked());
        EXPECT_TRUE(w->chooseButton->isEnabled());
        EXPECT_EQ(w->pathLabel->text(), store);
        w->chooseButton->click();
        EXPECT_EQ(w->pathLabel->text(), store);
        EXPECT_FALSE(w->workFolderBox->isChecked());
        w->chooseButton->click();
        EXPECT_EQ(w->pathLabel->text(), other);
        w->saveButton->click();
    });
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(1, 0, other));
}

TEST_F(ExportSettings, TheFileDialogsStepsRunWithoutTheDialog)
{
    settings.export_in_work_folder = 0;
    settings.export_path = path_field(store);
    inWindow([this] {
        // Calls the dialog's slots directly. takeChosenFile then fileDialogClosed stores the file.
        // Clearing chosenFile and closing again acts as a cancel and returns to the working
        // folder.
        w->fileDialog->selectFile(work + "IZ.mdb");
        w->takeChosenFile();
        w->fileDialogClosed();
        EXPECT_EQ(w->pathLabel->text(), work + "IZ.mdb");
        w->chosenFile.clear();
        w->fileDialogClosed();
        EXPECT_TRUE(w->workFolderBox->isChecked());
        EXPECT_EQ(settings.export_in_work_folder, 1);
        EXPECT_EQ(w->pathLabel->text(), work);
        w->saveButton->click();
    });
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(1, 1, work));
}

TEST_F(ExportSettings, WithExportOnAFileOfItsOwnMustBeChosen)
{
    settings.export_in_work_folder = 0;
    inWindow([this] {
        EXPECT_TRUE(w->pathLabel->text().isEmpty());
        // With export on, own-file mode and no path, the save is refused with a message and the
        // window stays open.
        w->saveButton->click();
        EXPECT_EQ(capture.messages, QStringList{"Выберите директорию для IZ.mdb"});
        EXPECT_TRUE(w->isVisible());
        // Esc runs the same check and yields a second message.
        ui::press_key(w, Qt::Key_Escape);
        EXPECT_EQ(capture.messages.size(), 2);
        EXPECT_TRUE(w->isVisible());
        w->exportBox->click(); // off now, but the check goes by the switch held before
        w->saveButton->click();
        EXPECT_EQ(capture.messages.size(), 3);
        EXPECT_TRUE(w->isVisible());
        w->workFolderBox->click();
        // Ticking the working folder lets the save through. Export was unticked, so switch 0 and
        // mode 1 are written.
        w->saveButton->click();
    });
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(0, 1, work));

    // Export off before the window: the empty choice is let through.
    capture.messages.clear();
    // Export is already off when the window opens, so an empty own-file path is written as it
    // stands.
    settings.export_in_work_folder = 0;
    settings.export_path = QByteArray(250, '\0');
    inWindow([this] { w->saveButton->click(); });
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(0, 0, ""));
}

TEST_F(ExportSettings, APathLongerThanTheFieldIsRefusedAndTheWindowStaysOpen)
{
    // 250 bytes in Windows-1251 fit, though the Cyrillic letters take twice as many in UTF-8.
    // Folder names within the file system's 255 bytes each.
    const QString base = home.path() + "/" + QString(90, QChar(u'ж')) + "/";
    // The base path plus 90 two-byte letters keeps each folder name under 255 UTF-8 bytes. The
    // folder path is padded to 200 characters, each one byte in Windows-1251.
    const QString folder = base + QString(200 - base.size() - 1, QChar(u'ж')) + "/";
    // folder (200) + 46 letters + ".mdb" gives 250 characters, hence 250 bytes. too_long has one
    // more letter, so 251 bytes.
    const QString fits = folder + QString(250 - folder.size() - 4, QChar(u'я')) + ".mdb";
    ASSERT_EQ(to_cp1251(fits).size(), 250);
    const QString too_long = folder + QString(250 - folder.size() - 3, QChar(u'я')) + ".mdb";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first script serves the unticking and gets the long path. The second serves the choose
    // button and gets the path that fits.
    chooseInFileDialog(too_long);
    chooseInFileDialog(fits);
    inWindow([this, too_long] {
        w->workFolderBox->click();
        EXPECT_EQ(w->pathLabel->text(), too_long);
        w->saveButton->click();
        EXPECT_EQ(capture.messages, QStringList{"Слишком длинный путь к файлу (не более 250 байт)!"});
        EXPECT_TRUE(w->isVisible());
        w->chooseButton->click();
        w->saveButton->click();
    });
    // Only the refusal was shown. The second save went through silently.
    EXPECT_EQ(capture.messages.size(), 1);
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(1, 0, fits));
    EXPECT_EQ(export_path_text(), fits);
}

// TFD.dat holds the path in Windows-1251: a path with a letter it cannot
// hold is refused, as it would come back with "?" in its place.
TEST_F(ExportSettings, APathWindows1251CannotHoldIsRefusedAndTheWindowStaysOpen)
{
    // ß, é and ә have no Windows-1251 byte, but Ё and № do. The message lists the rejected letters
    // in path order.
    const QString foreign = home.path() + "/Straße/café ә/IZ.mdb";
    const QString cyrillic = home.path() + "/хранилище/Ёлка №1.mdb";
    ASSERT_TRUE(QDir().mkpath(home.path() + "/Straße/café ә"));
    chooseInFileDialog(foreign);
    chooseInFileDialog(cyrillic);
    inWindow([this, foreign] {
        w->workFolderBox->click();
        EXPECT_EQ(w->pathLabel->text(), foreign);
        w->saveButton->click();
        EXPECT_EQ(capture.messages, QStringList{"Путь к файлу содержит символы, недопустимые в кодировке Windows-1251: "
                                                "ßéә! Выберите другой файл."});
        EXPECT_TRUE(w->isVisible());
        w->chooseButton->click();
        w->saveButton->click();
    });
    EXPECT_EQ(capture.messages.size(), 1);
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(1, 0, cyrillic));
    EXPECT_EQ(export_path_text(), cyrillic);
}

// A data folder that cannot take TFD.dat: the operator is told, and the
// settings hold for this run.
TEST_F(ExportSettings, ATfdDatThatCannotBeWrittenIsSaid)
{
    // A folder at TFD.dat's path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(home.data("TFD.dat"))); // a folder in the file's place
    inWindow([this] {
        w->exportBox->click();
        w->saveButton->click();
    });
    EXPECT_EQ(capture.messages, QStringList{"Не удалось записать файл " + home.data("TFD.dat")
                                            + "! Установки записи в БД IZ.mdb действуют до выхода из программы."});
    // The switch unticked in the window stays in effect even though the file was not written.
    EXPECT_EQ(settings.export_switch, 0);
}

TEST_F(ExportSettings, EscClosesAndWritesTheFileAsSavingDoes)
{
    settings.export_switch = 1;
    inWindow([this] {
        w->exportBox->click();
        ui::press_key(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    });
    // Esc keeps the unticked switch and writes TFD.dat just as the save button does.
    EXPECT_EQ(settings.export_switch, 0);
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(0, 1, work));
}

// Each run of the file dialog starts with its file name cleared, so a name
// typed or picked before is not offered again.
TEST_F(ExportSettings, TheFileDialogStartsWithoutTheFileNameChosenBefore)
{
    QStringList names_at_start;
    auto note_and = [&names_at_start](std::function<void(QFileDialog &)> then) {
        return [&names_at_start, then](QDialog &d) {
            // Records the file name field's text at the moment each file dialog run starts.
            names_at_start << d.findChild<QLineEdit *>("fileNameEdit")->text();
            then(static_cast<QFileDialog &>(d));
        };
    };
    // A local copy lets the script lambda capture the path by value without capturing the fixture.
    const QString store_ = store;
    capture.script("SaveDialog1", note_and([store_](QFileDialog &d) {
        d.selectFile(store_);
        // The qualified call skips virtual dispatch, so QFileDialog's own accept step is bypassed.
        d.QDialog::accept();
    }));
    capture.script("SaveDialog1", note_and([](QFileDialog &d) { d.reject(); }));
    capture.script("SaveDialog1", note_and([](QFileDialog &d) { d.reject(); }));
    inWindow([this] {
        w->workFolderBox->click(); // unticked: the dialog, a file chosen
        w->chooseButton->click();  // "Выбрать директорию": cancelled, the file kept
        w->workFolderBox->click(); // ticked
        w->workFolderBox->click(); // unticked again: cancelled, ticked again
        w->saveButton->click();
    });
    // All three runs, including the ones after a file was picked, start with an empty name.
    EXPECT_EQ(names_at_start, (QStringList{"", "", ""}));
}

// A TFD.dat of another mode than 0 or 1 shows the file of its own as well;
// a path chosen there that does not fit is refused like any other.
TEST_F(ExportSettings, APathTooLongIsRefusedWhateverModeTheFileHeld)
{
    const QString base = home.path() + "/" + QString(90, QChar(u'ж')) + "/";
    const QString folder = base + QString(200 - base.size() - 1, QChar(u'ж')) + "/";
    const QString too_long = folder + QString(250 - folder.size() - 3, QChar(u'я')) + ".mdb";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mode 2 is neither 0 nor 1. The window shows it unticked with the stored file and the choose
    // button enabled.
    settings.export_in_work_folder = 2;
    settings.export_path = path_field(store);
    chooseInFileDialog(too_long);
    inWindow([this, too_long] {
        EXPECT_FALSE(w->workFolderBox->isChecked());
        w->chooseButton->click();
        EXPECT_EQ(w->pathLabel->text(), too_long);
        w->saveButton->click();
        EXPECT_EQ(capture.messages, QStringList{"Слишком длинный путь к файлу (не более 250 байт)!"});
        // If the refusal kept the window open, this ticks the working folder so the save can close
        // it.
        if (w->isVisible()) {
            w->workFolderBox->click();
            w->saveButton->click();
        }
    });
    // Bytes 4 to 7 are the working-folder mode. A 0 there would mean the long path was stored, cut
    // down, as the window's own file.
    EXPECT_NE(read_file(home.data("TFD.dat")).mid(4, 4), pack_int32({0}))
        << "a path cut to 250 bytes was stored for the file of its own: " << export_path_text().toStdString();
}

// A long path keeps the window's width: Label3 gives way in the middle, its
// tooltip and text keep the whole path.
TEST_F(ExportSettings, ALongPathKeepsTheWindowsWidthAndShowsWholeInTheTooltip)
{
    int short_width = 0;
    inWindow([this, &short_width] {
        short_width = w->width();
        EXPECT_EQ(w->pathLabel->toolTip(), work);
        w->saveButton->click();
    });
    // home + "/" + (240 - home size - 8) letters + "/IZ.mdb" totals 240 characters. The assert
    // confirms that this is 240 bytes in Windows-1251.
    const QString long_path = home.path() + "/" + QString(240 - home.path().size() - 8, QChar('d')) + "/IZ.mdb";
    ASSERT_EQ(to_cp1251(long_path).size(), 240);
    settings.export_in_work_folder = 0;
    settings.export_path = path_field(long_path);
    inWindow([this, short_width, long_path] {
        // The 240-byte path is shown in full in Label3 and its tooltip, yet the window keeps the
        // width it had for the short working folder path.
        EXPECT_EQ(w->width(), short_width);
        EXPECT_EQ(w->pathLabel->text(), long_path);
        EXPECT_EQ(w->pathLabel->toolTip(), long_path);
        w->saveButton->click();
    });
    EXPECT_EQ(read_file(home.data("TFD.dat")), tfd(1, 0, long_path));
}
