// The settings changed outside the database leave their event in the journal
// of changes: the password as a bare fact, the export settings before and after.
#include "dbtestsupport.h"
#include "database.h"
#include "export_settings_dialog.h"
#include "keys.h"
#include "messages.h"
#include "password_change_dialog.h"
#include "password_rules.h"
#include "settings_files.h"
#include "state.h"
#include "text1251.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::dialogs;
using namespace zire::test;
using zire::ui::Capture;

namespace {

void set_password(Capture &capture, const QString &password)
{
    capture.script("TF_ustparol", [password](QDialog &d) {
        auto *e = d.findChild<QLineEdit *>("Edit1");
        e->setText(password);
        ui::press_key(e, Qt::Key_Return);
    });
    password_change_dialog()->showModal();
}

} // namespace

TEST(SettingsJournal, APasswordChangeIsRecordedAsAFactAndNeverThePassword)
{
    DbHome home;
    Capture capture;
    const Settings saved = settings;
    set_password(capture, "тайна1");
    EXPECT_EQ(settings.current_password, "тайна1");
    EXPECT_EQ(stored_journal_events(), QStringList{"PASSWORD|SETTINGS|<null>|<null>|h2009.dat|<null>|<null>|<null>"});
    // Nothing of the row holds the password, plain or scrambled.
    const QString row = Database::current()
                            .select("select PC||'|'||OS_USER||'|'||KIND||'|'||coalesce(BEFORE_TEXT,'')||'|'||"
                                    "coalesce(AFTER_TEXT,'') from JOURNAL")
                            .value(0)
                            .value(0)
                            .toString();
    EXPECT_FALSE(row.contains("тайна")) << row.toStdString();
    EXPECT_FALSE(row.toUtf8().contains(scramble_password("тайна1").left(6))) << row.toStdString();

    // A password that could not be stored holds for this run only: no lasting change, no event.
    QFile::remove(home.data("h2009.dat"));
    ASSERT_TRUE(QDir().mkpath(home.data("h2009.dat")));
    set_password(capture, "other");
    EXPECT_EQ(settings.current_password, "other");
    EXPECT_EQ(stored_journal_events().size(), 1);
    EXPECT_TRUE(capture.messages.isEmpty()) << capture.messages.join("|").toStdString();
    settings = saved;
}

TEST(SettingsJournal, ExportSettingsChangedAreRecordedBeforeAndAfterAndAClosingThatChangedNothingIsNot)
{
    DbHome home;
    Capture capture;
    const Settings saved = settings;
    const QString work = home.path() + "/work/";
    QDir().mkpath(work);
    settings.working_folder = work;
    settings.export_switch = 0;
    settings.export_in_work_folder = 1;
    settings.export_path = to_cp1251(work) + QByteArray(250 - to_cp1251(work).size(), '\0');
    ExportSettingsDialog *w = export_settings_dialog();
    const auto close_with = [&](const std::function<void()> &steps) {
        capture.script("TF_tf", [&](QDialog &) {
            steps();
            w->saveButton->click();
        });
        w->showModal();
    };

    close_with([&] { w->exportBox->click(); });
    const QString values = "EXPORT_IN_WORK_FOLDER=1\nEXPORT_PATH=" + work + "\nEXPORT_SWITCH=";
    EXPECT_EQ(stored_journal_events(), QStringList{"EXPORT_SETTINGS|SETTINGS|<null>|<null>|TFD.dat|<null>|" + values + "0|"
                                            + values + "1"});
    close_with([] {});
    EXPECT_EQ(stored_journal_events().size(), 1);

    // TFD.dat not written: the settings hold for this run, and no event is written.
    QFile::remove(home.data("TFD.dat"));
    ASSERT_TRUE(QDir().mkpath(home.data("TFD.dat")));
    close_with([&] { w->exportBox->click(); });
    EXPECT_EQ(settings.export_switch, 0);
    EXPECT_EQ(stored_journal_events().size(), 1);
    EXPECT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("|").toStdString();
    settings = saved;
}

TEST(SettingsJournal, AJournalThatCannotBeWrittenIsSaidAndTheChangeStands)
{
    DbHome home;
    Capture capture;
    const Settings saved = settings;
    Database::current().exec("drop table JOURNAL");
    set_password(capture, "pw2");
    EXPECT_EQ(settings.current_password, "pw2");
    EXPECT_EQ(unscramble_password(read_file(home.data("h2009.dat")).left(10)), "pw2");
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].startsWith("Изменение не записано в журнал изменений!\n"))
        << capture.messages[0].toStdString();
    EXPECT_GT(capture.messages[0].size(), QString("Изменение не записано в журнал изменений!\n").size());
    EXPECT_TRUE(from_cp1251(read_file(home.data("Prot.txt"))).endsWith(" Событие PASSWORD не записано в журнал изменений.\n"));
    settings = saved;
}
