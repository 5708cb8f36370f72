// Password gate: the built-in forms, check and change modes, h2009.dat bytes.
#include "keys.h"
#include "messages.h"
#include "password_dialog.h"
#include "password_rules.h"
#include "state.h"
#include "settings_files.h"
#include "startup_files.h"
#include "testsupport.h"
#include "password_change_dialog.h"

#include <QLineEdit>
#include <QStyle>

using namespace zire;
using namespace zire::dialogs;
using namespace zire::test;
using zire::ui::Capture;

namespace {

// Shows the password dialog in check mode, types the text and presses Enter.
struct CheckResult {
    bool passed;
    bool still_open;
    QString field;
};

CheckResult check(Capture &capture, const QString &typed)
{
    CheckResult r{};
    capture.script("TF_parol", [&](QDialog &d) {
        auto *e = d.findChild<QLineEdit *>("Edit1");
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), '*');
        type_text(e, typed);
        ui::press_key(e, Qt::Key_Return);
        r.still_open = d.isVisible();
        r.field = e->text();
        if (d.isVisible())
            d.close();
    });
    r.passed = password_passed();
    return r;
}

} // namespace

TEST(PasswordForms, DerivedFromTheBuiltInPasswordOnTheRussianLayout)
{
    EXPECT_EQ(builtin_password_forms("PRIMUL"), (QStringList{"PRIMUL", "primul", "ЗКШЬГД", "зкшьгд"}));
    EXPECT_EQ(builtin_password_forms("qwerty"), (QStringList{"QWERTY", "qwerty", "ЙЦУКЕН", "йцукен"}));
    EXPECT_EQ(builtin_password_forms("ASDFGHJKL"), (QStringList{"ASDFGHJKL", "asdfghjkl", "ФЫВАПРОЛД", "фывапролд"}));
    EXPECT_EQ(builtin_password_forms("ZXCVBNM"), (QStringList{"ZXCVBNM", "zxcvbnm", "ЯЧСМИТЬ", "ячсмить"}));
}

struct AcceptCase {
    const char *current;
    const char *typed;
    bool accepted;
};

void PrintTo(const AcceptCase &c, std::ostream *os)
{
    *os << "current '" << c.current << "' typed '" << c.typed << "'";
}

class PasswordAcceptance : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(PasswordAcceptance, CheckModeAcceptsOrSaysWrong)
{
    const AcceptCase c = GetParam();
    TempHome home;
    Capture capture;
    settings.builtin_password = "PRIMUL";
    settings.current_password = QString::fromUtf8(c.current);
    const CheckResult r = check(capture, QString::fromUtf8(c.typed));
    EXPECT_EQ(r.passed, c.accepted);
    EXPECT_EQ(password_dialog()->passed, c.accepted);
    EXPECT_EQ(r.still_open, !c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(capture.messages.isEmpty());
    } else {
        EXPECT_EQ(capture.messages, QStringList{"Пароль неверный!"});
        EXPECT_EQ(r.field, ""); // cleared for the next try
    }
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordAcceptance,
    ::testing::Values(
        // While the built-in password is in force, all four forms open.
        AcceptCase{"PRIMUL", "PRIMUL", true}, AcceptCase{"PRIMUL", "primul", true},
        AcceptCase{"PRIMUL", "ЗКШЬГД", true}, AcceptCase{"PRIMUL", "зкшьгд", true},
        AcceptCase{"зкшьгд", "PRIMUL", true}, AcceptCase{"primul", "ЗКШЬГД", true},
        AcceptCase{"PRIMUL", "Primul", false}, AcceptCase{"PRIMUL", "PRIMUL ", false},
        AcceptCase{"PRIMUL", "PRIMU", false},
        // A damaged h2009.dat (all zero bytes) reads as empty: the built-in forms still open.
        AcceptCase{"", "primul", true}, AcceptCase{"", "x", false},
        // The operator's own password replaces them and is case-sensitive.
        AcceptCase{"abc1", "abc1", true}, AcceptCase{"abc1", "ABC1", false},
        AcceptCase{"abc1", "PRIMUL", false}, AcceptCase{"abc1", "primul", false},
        AcceptCase{"Пароль", "Пароль", true}, AcceptCase{"Пароль", "пароль", false}));

TEST(PasswordDialog, EnterOnEmptyFieldAndFrameCloseLeaveItUnpassed)
{
    TempHome home;
    Capture capture;
    settings.current_password = "PRIMUL";
    password_dialog()->passed = true; // stale value from an earlier showing
    capture.script("TF_parol", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Пароль");
        EXPECT_FALSE(password_dialog()->passed);
        auto *e = d.findChild<QLineEdit *>("Edit1");
        ui::press_key(e, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        type_text(e, "primul");
        ui::press_key(e, Qt::Key_Escape); // keys other than Enter only edit the field
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(e->text(), "primul");
        d.close();
    });
    EXPECT_FALSE(password_passed());
    EXPECT_TRUE(capture.messages.isEmpty());
    EXPECT_TRUE(capture.unexpected.isEmpty());
}

TEST(PasswordChange, OwnPasswordReplacesTheBuiltInOneAndIsStoredScrambledInPlace)
{
    TempHome home;
    Capture capture;
    settings.builtin_password = "PRIMUL";
    settings.current_password = "PRIMUL";
    write_file(home.data("h2009.dat"), scramble_password("PRIMUL") + QByteArray("\x01\x02", 2));

    capture.script("TF_parol", [](QDialog &d) {
        auto *e = d.findChild<QLineEdit *>("Edit1");
        type_text(e, "primul");
        ui::press_key(e, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible()); // closed when the change dialog returned
    });
    capture.script("TF_ustparol", [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Установка пароля");
        auto *e = d.findChild<QLineEdit *>("Edit1");
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), '*');
        password_change_dialog()->savePassword();
        EXPECT_EQ(capture.messages, QStringList{"Введите пароль!"});
        EXPECT_TRUE(d.isVisible());
        ui::press_key(e, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        type_text(e, "abcdefgh");
        EXPECT_EQ(e->text(), "abcdef"); // at most 6 characters
        e->setText("pw1");
        ui::press_key(e, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    change_password();
    EXPECT_FALSE(password_dialog()->passed); // change mode never passes the gate
    EXPECT_EQ(settings.current_password, "pw1");
    // Each character lowered by the fixed offset, zero-filled to 10 bytes; the tail stays.
    const QByteArray stored = read_file(home.data("h2009.dat"));
    EXPECT_EQ(stored.size(), 12);
    EXPECT_EQ(stored.left(10), scramble_password("pw1"));
    EXPECT_EQ(stored.mid(3, 9), QByteArray("\0\0\0\0\0\0\0\x01\x02", 9));
    EXPECT_EQ(unscramble_password(stored.left(10)), "pw1");

    capture.messages.clear();
    EXPECT_FALSE(check(capture, "PRIMUL").passed);
    EXPECT_FALSE(check(capture, "PW1").passed);
    EXPECT_EQ(capture.messages, (QStringList{"Пароль неверный!", "Пароль неверный!"}));
    EXPECT_TRUE(check(capture, "pw1").passed);
    EXPECT_TRUE(capture.unexpected.isEmpty());

    // Setting a built-in form again makes all four valid again.
    settings.current_password = "зкшьгд";
    EXPECT_TRUE(check(capture, "PRIMUL").passed);
}

TEST(PasswordChange, WrongPasswordNeverOpensTheChangeDialog)
{
    TempHome home;
    Capture capture;
    settings.current_password = "secret";
    capture.script("TF_parol", [](QDialog &d) {
        auto *e = d.findChild<QLineEdit *>("Edit1");
        type_text(e, "primul");
        ui::press_key(e, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        d.close();
    });
    change_password();
    EXPECT_EQ(capture.messages, QStringList{"Пароль неверный!"});
    EXPECT_FALSE(capture.shown.contains("TF_ustparol"));
    EXPECT_TRUE(capture.unexpected.isEmpty());
    EXPECT_FALSE(QFile::exists(home.data("h2009.dat")));
}

TEST(PasswordGate, FreshInstallationTakesPrimulUntilTheOperatorSetsOwnAcrossARestart)
{
    TempHome home;
    Capture capture;
    settings.builtin_password = "PRIMUL";
    load_password_file(); // start-up on a fresh installation creates h2009.dat
    EXPECT_EQ(read_file(home.data("h2009.dat")), scramble_password("PRIMUL"));
    EXPECT_TRUE(check(capture, "primul").passed);

    capture.script("TF_parol", [](QDialog &d) {
        auto *e = d.findChild<QLineEdit *>("Edit1");
        type_text(e, "ЗКШЬГД");
        ui::press_key(e, Qt::Key_Return);
    });
    capture.script("TF_ustparol", [](QDialog &d) {
        auto *e = d.findChild<QLineEdit *>("Edit1");
        type_text(e, "Зима7");
        password_change_dialog()->savePassword();
    });
    change_password();

    settings.current_password.clear();
    load_password_file(); // the next start reads the operator's password back
    EXPECT_EQ(settings.current_password, "Зима7");
    EXPECT_FALSE(check(capture, "primul").passed);
    EXPECT_FALSE(check(capture, "зима7").passed);
    EXPECT_TRUE(check(capture, "Зима7").passed);
    EXPECT_EQ(capture.messages, (QStringList{"Пароль неверный!", "Пароль неверный!"}));
    EXPECT_TRUE(capture.unexpected.isEmpty());
}
