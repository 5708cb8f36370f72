// Timer, checksum and trace flag dialogs: checks, messages and the bytes of their files.
#include "checksum_dialog.h"
#include "keys.h"
#include "messages.h"
#include "settings_files.h"
#include "state.h"
#include "testsupport.h"
#include "timer_dialog.h"
#include "trace_dialog.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace zire;
using namespace zire::dialogs;
using namespace zire::test;
using zire::ui::Capture;

struct ToutCase {
    const char *main_interval;
    const char *poll_delay;
    const char *message; // empty: accepted
    const char *focus;
};

void PrintTo(const ToutCase &c, std::ostream *os)
{
    *os << "main '" << c.main_interval << "' poll '" << c.poll_delay << "'";
}

class ToutDialog : public ::testing::TestWithParam<ToutCase> {};

TEST_P(ToutDialog, ChecksInOrderAndSavesInPlace)
{
    const ToutCase c = GetParam();
    TempHome home;
    Capture capture;
    settings.main_interval = 300;
    settings.poll_delay = 900;
    // A longer file keeps its tail: only the first 8 bytes are replaced.
    write_file(home.data("TOUTN.dat"), pack_int32({300, 900, 77}));
    bool still_open = false;
    QString focus;
    capture.script("TF_tout", [&](QDialog &d) {
        auto *e1 = d.findChild<QLineEdit *>("sEdit1");
        auto *e2 = d.findChild<QLineEdit *>("sEdit2");
        EXPECT_EQ(e1->text(), "300");
        EXPECT_EQ(e2->text(), "900");
        e1->clear();
        e2->clear();
        type_text(e1, QString::fromUtf8(c.main_interval));
        type_text(e2, QString::fromUtf8(c.poll_delay));
        timer_dialog()->save();
        still_open = d.isVisible();
        if (d.focusWidget())
            focus = d.focusWidget()->objectName();
    });
    timer_dialog()->showModal();
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join("; ").toStdString();
    if (*c.message) {
        EXPECT_EQ(capture.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(still_open);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(settings.main_interval, 300);
        EXPECT_EQ(settings.poll_delay, 900);
        EXPECT_EQ(read_file(home.data("TOUTN.dat")), pack_int32({300, 900, 77}));
    } else {
        EXPECT_TRUE(capture.messages.isEmpty());
        EXPECT_FALSE(still_open);
        const int m = QString::fromUtf8(c.main_interval).toInt();
        const int p = QString::fromUtf8(c.poll_delay).toInt();
        EXPECT_EQ(settings.main_interval, m);
        EXPECT_EQ(settings.poll_delay, p);
        EXPECT_EQ(read_file(home.data("TOUTN.dat")), pack_int32({m, p, 77}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToutDialog,
    ::testing::Values(
        ToutCase{"", "800", "Введите значение основного таймера", "sEdit1"},
        ToutCase{"", "", "Введите значение основного таймера", "sEdit1"},
        ToutCase{"9999", "", "Введите значение задержки", "sEdit2"},
        ToutCase{"199", "800", "Значение таймера не должно быть больше 5000 и меньше 200", "sEdit1"},
        ToutCase{"5001", "100", "Значение таймера не должно быть больше 5000 и меньше 200", "sEdit1"},
        ToutCase{"0150", "800", "Значение таймера не должно быть больше 5000 и меньше 200", "sEdit1"},
        ToutCase{"200", "199", "Значение задержки не должно быть больше 5000 и меньше 200", "sEdit2"},
        ToutCase{"200", "5001", "Значение задержки не должно быть больше 5000 и меньше 200", "sEdit2"},
        ToutCase{"200", "5000", "", ""},
        ToutCase{"5000", "0200", "", ""}));

TEST(ToutDialogKeys, FieldsTakeDigitsOnlyAndEnterUpDownSwitchFields)
{
    TempHome home;
    Capture capture;
    capture.script("TF_tout", [&](QDialog &d) {
        auto *e1 = d.findChild<QLineEdit *>("sEdit1");
        auto *e2 = d.findChild<QLineEdit *>("sEdit2");
        EXPECT_EQ(d.focusWidget(), e1);
        e1->clear();
        type_text(e1, "1a2-3 45");
        EXPECT_EQ(e1->text(), "1234"); // digits only, at most four
        ui::press_key(e1, Qt::Key_Return);
        EXPECT_EQ(d.focusWidget(), e2);
        ui::press_key(e2, Qt::Key_Down);
        EXPECT_EQ(d.focusWidget(), e1);
        ui::press_key(e1, Qt::Key_Up);
        EXPECT_EQ(d.focusWidget(), e2);
        ui::press_key(e2, Qt::Key_Return);
        EXPECT_EQ(d.focusWidget(), e1);
        EXPECT_TRUE(d.isVisible()); // Enter never saves
        d.close();
    });
    timer_dialog()->showModal();
    EXPECT_TRUE(capture.unexpected.isEmpty());
    EXPECT_FALSE(QFile::exists(home.data("TOUTN.dat"))); // closing otherwise changes nothing
}

TEST(KsDialog, TickedMeansChecksumAndSaveWritesTheFlag)
{
    TempHome home;
    Capture capture;
    settings.checksum_flag = 0;
    capture.script("TF_ks", [](QDialog &d) {
        auto *box = d.findChild<QCheckBox *>("sCheckBox1");
        EXPECT_EQ(box->text(), "проверять контрольную сумму ");
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        checksum_dialog()->save();
        EXPECT_FALSE(d.isVisible());
    });
    checksum_dialog()->showModal();
    EXPECT_EQ(settings.checksum_flag, 1);
    EXPECT_EQ(read_file(home.data("KS.dat")), pack_int32({1}));

    capture.script("TF_ks", [](QDialog &d) {
        auto *box = d.findChild<QCheckBox *>("sCheckBox1");
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
        checksum_dialog()->save();
    });
    checksum_dialog()->showModal();
    EXPECT_EQ(settings.checksum_flag, 0);
    EXPECT_EQ(read_file(home.data("KS.dat")), pack_int32({0}));

    // Closing without "Сохранить" changes nothing.
    capture.script("TF_ks", [](QDialog &d) {
        d.findChild<QCheckBox *>("sCheckBox1")->setChecked(false);
        d.close();
    });
    checksum_dialog()->showModal();
    EXPECT_EQ(settings.checksum_flag, 0);
    EXPECT_EQ(read_file(home.data("KS.dat")), pack_int32({0}));
    EXPECT_TRUE(capture.unexpected.isEmpty());
    EXPECT_TRUE(capture.messages.isEmpty());
}

TEST(VedprotDialog, EveryClosingSavesTheBox)
{
    TempHome home;
    Capture capture;
    settings.trace_flag = 5;
    using Close = std::function<void(QDialog &)>;
    const QList<QPair<const char *, Close>> closings{
        {"frame close button", [](QDialog &d) { d.close(); }},
        {"Esc", [](QDialog &d) { ui::press_key(&d, Qt::Key_Escape); }},
        {"Сохранить", [](QDialog &) { trace_dialog()->save(); }},
    };
    bool tick = false;
    for (const auto &[how, close] : closings) {
        SCOPED_TRACE(how);
        const bool was = settings.trace_flag != 0;
        capture.script("TF_vedprot", [&](QDialog &d) {
            auto *box = d.findChild<QCheckBox *>("sCheckBox1");
            EXPECT_EQ(box->text(), "вести протокол");
            EXPECT_EQ(box->isChecked(), was);
            box->setChecked(tick);
            close(d);
            EXPECT_FALSE(d.isVisible());
        });
        trace_dialog()->showModal();
        EXPECT_EQ(settings.trace_flag, tick ? 1 : 0);
        EXPECT_EQ(read_file(home.data("VP.dat")), pack_int32({tick ? 1 : 0}));
        tick = !tick;
    }
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST(SettingsDialogs, FixedBorderAndOnlyTheTraceDialogClosesOnEsc)
{
    struct Case {
        const char *name;
        zire::ui::ZDialog *dialog;
        bool esc_closes;
    };
    const Case cases[] = {{"TF_tout", timer_dialog(), false}, {"TF_ks", checksum_dialog(), false}, {"TF_vedprot", trace_dialog(), true}};
    TempHome home;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        bool open_after_esc = false;
        capture.script(c.name, [&](QDialog &d) {
            EXPECT_EQ(d.minimumSize(), d.maximumSize());
            ui::press_key(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
            open_after_esc = d.isVisible();
            if (d.isVisible())
                d.close();
        });
        c.dialog->showModal();
        EXPECT_EQ(open_after_esc, !c.esc_closes);
        EXPECT_TRUE(capture.unexpected.isEmpty());
    }
}
