// Every built window opens from its menu item; guarded items ask the password first.
#include "app_fixture.h"
#include "password_dialog.h"
#include "application.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>

using namespace zire;
using namespace zire::test;

namespace {

struct MenuCase {
    const char *action;
    QStringList shown;
    bool password; // the item asks for the password first
};

void enter_password(ui::Capture &capture, const QString &typed)
{
    capture.script("TF_parol", [typed](QDialog &d) {
        auto &p = static_cast<dialogs::PasswordDialog &>(d);
        p.passwordEdit->setText(typed);
        p.passwordKey(Qt::Key_Return);
    });
}

void close_window(ui::Capture &capture, const QString &name)
{
    capture.script(name, [](QDialog &d) { d.reject(); });
}

} // namespace

TEST(MainMenu, ItemsOpenTheirWindows)
{
    const MenuCase cases[] = {
        {"N_np", {"TF_ustNP"}, false},
        {"N_op", {"TF_ustOp"}, false},
        {"N_post", {"TF_ustpost"}, false},
        {"N_xran1", {"TF_ustxran"}, false},
        {"N_xran2", {"TF_ustxran"}, false},
        {"N_stn", {"TF_stn"}, false},
        {"N_vedprot", {"TF_vedprot"}, false},
        {"N_tout", {"TF_parol", "TF_tout"}, true},
        {"N_ks", {"TF_parol", "TF_ks"}, true},
        {"N_parol", {"TF_parol", "TF_ustparol"}, true},
        {"N_journal", {"TF_parol", "JournalWindow"}, true},
        {"N_ttn", {"TF_koltc"}, false},
        {"N_ttno", {"TF_ttnO"}, false},
        {"N_ttnshort", {"TF_ttnshort"}, false},
        {"N_ttnedit", {"TF_ttnedit"}, false},
        {"N_readttn", {"TF_readTTN"}, false},
        {"N_vvplot", {"TF_vvplot"}, false},
        {"N_tf", {"TF_tf"}, false},
        {"N_akt", {"TF_repaktpriem"}, false},
        {"N_repttn", {"TF_repTTN"}, false},
        {"N_arxiv", {"TF_arxiv"}, false},
    };
    DbHome home;
    settings.current_password = "PRIMUL";
    MainWindow w;
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.action);
        ui::Capture capture;
        if (c.password)
            enter_password(capture, "primul");
        close_window(capture, c.shown.last());
        QAction *a = w.findChild<QAction *>(c.action);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_EQ(capture.shown, c.shown);
        EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join(", ").toStdString();
        EXPECT_EQ(capture.pendingScripts(), 0);
    }
}

TEST(MainMenu, WrongPasswordKeepsTheGuardedWindowShut)
{
    DbHome home;
    settings.current_password = "PRIMUL";
    MainWindow w;
    ui::Capture capture;
    capture.script("TF_parol", [](QDialog &d) {
        auto &p = static_cast<dialogs::PasswordDialog &>(d);
        p.passwordEdit->setText("wrong");
        p.passwordKey(Qt::Key_Return);
        d.reject();
    });
    w.findChild<QAction *>("N_ks")->trigger();
    EXPECT_EQ(capture.shown, QStringList{"TF_parol"});
    EXPECT_EQ(capture.messages, QStringList{"Пароль неверный!"});
}

TEST(MainMenu, CaptionsAreExact)
{
    MainWindow w;
    QStringList top;
    for (QAction *a : w.menuBar()->actions())
        top << a->text();
    EXPECT_EQ(top, (QStringList{"&Установки", "&Пульт", "&Задание", "&Запись задания  в ПУ",
                                "&Чтение данных по заданиям из ПУ", "Коррекция полученных данных",
                                "&Отчеты", "&Архивация", "&Выход"}));
    EXPECT_EQ(w.windowTitle(), QString("Работа с электронным метроштоком (Версия 1.2.2)"));
    EXPECT_EQ(w.findChild<QAction *>("N31")->text(), QString("Редактирование"));
    QStringList design;
    for (QAction *a : w.findChildren<QAction *>())
        if (a->objectName().startsWith("Skin_"))
            design << a->text();
    EXPECT_EQ(design.size(), 15);
    EXPECT_TRUE(design.contains("The Frog"));
}

TEST(Application, AnExceptionEscapingAHandlerIsShownNotFatal)
{
    ui::Capture capture;
    EXPECT_FALSE(deliver_guarded([]() -> bool { throw DbError("lock conflict on no wait transaction"); }));
    EXPECT_FALSE(deliver_guarded([]() -> bool { throw std::runtime_error("boom"); }));
    EXPECT_FALSE(deliver_guarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(deliver_guarded([] { return true; }));
    // Each shown with its own message only, no prefix and no text of ours.
    EXPECT_EQ(capture.messages, (QStringList{"lock conflict on no wait transaction", "boom", ""}));
}
