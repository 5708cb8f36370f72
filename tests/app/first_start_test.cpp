// A first start on a fresh data folder: the trace dialog, the consoles and
// dipsticks windows, then a working link to the simulator.
#include "app_fixture.h"
#include "TF_ustMSH.h"
#include "TF_ustMSH1.h"
#include "TF_vedprot.h"
#include "exchange.h"
#include "text1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zire;
using namespace zire::test;

TEST(FirstStart, AsksForTheTraceFlagAConsoleAndADipstickThenTheLinkWorks)
{
    StartupHome home;
    ConsoleSim sim;
    ASSERT_TRUE(sim.ready());
    ui::Capture capture;

    capture.script("TF_vedprot", [](QDialog &d) {
        auto &v = static_cast<TF_vedprot &>(d);
        v.sCheckBox1->setChecked(true);
        v.sButton1Click();
    });
    capture.script("TF_ustMSH", [&capture](QDialog &d) {
        auto &w = static_cast<TF_ustMSH &>(d);
        EXPECT_TRUE(w.editMode());
        w.ComboBox1->setCurrentIndex(w.ComboBox1->findText("COM1"));
        w.Edit1->setText("1");
        w.ComboBox2->setCurrentIndex(0);
        w.CheckBox1->setChecked(true);
        w.Button1->click();
        capture.script("TF_ustMSH1", [](QDialog &d) {
            add_current_dipstick_and_exit(static_cast<TF_ustMSH1 &>(d), "345");
        });
        w.Button2->click();
        w.Button5->click();
    });

    MainWindow w;
    w.start();
    EXPECT_EQ(capture.shown, (QStringList{"TF_vedprot", "TF_ustMSH", "TF_ustMSH1"}));
    EXPECT_EQ(read_file(home.data("VP.dat")), pack_int32({1}));
    EXPECT_EQ(read_file(home.data("TFD.dat")), pack_int32({1, 1}) + QByteArray(250, '\0'));
    EXPECT_FALSE(w.endRequested());
    EXPECT_EQ(w.consoleAddressLabel->text(), QString("1"));
    EXPECT_EQ(w.dipstickNumberLabel->text(), QString("345"));
    EXPECT_EQ(w.consoleVersionLabel->text(), QString("0 (с плотномером)"));

    ASSERT_TRUE(w.exchangeTimer->isActive());
    ASSERT_TRUE(run_exchange(w));
    EXPECT_EQ(capture.messages.last(), QString("Связь установлена!"));
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join(", ").toStdString();
    w.finish();
}

TEST(FirstStart, ADipstickChosenAtStartUpBecomesTheLinkDipstick)
{
    StartupHome home([] {
        Database::current().exec("insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(1,'COM9',4,0,1,0)");
    });
    write_file(home.data("VP.dat"), pack_int32({0}));
    write_file(home.data("TFD.dat"), pack_int32({0, 1}) + QByteArray(250, '\0'));
    ui::Capture capture;
    capture.script("TF_ustMSH1", [](QDialog &d) {
        auto &m = static_cast<TF_ustMSH1 &>(d);
        EXPECT_EQ(m.ConsoleKey, 1);
        add_current_dipstick_and_exit(m, "512", 1, 2, 1);
    });
    MainWindow w;
    w.start();
    EXPECT_EQ(capture.shown, QStringList{"TF_ustMSH1"});
    EXPECT_EQ(w.consoleAddressLabel->text(), QString("4"));
    EXPECT_EQ(w.dipstickNumberLabel->text(), QString("512"));
    EXPECT_EQ(w.consoleVersionLabel->text(), QString("1(без плотномера)"));
    EXPECT_EQ(state.link.dipstick.number, 512);
    EXPECT_NE(state.link.dipstick.key, 0);
    EXPECT_TRUE(capture.unexpected.isEmpty()) << capture.unexpected.join(", ").toStdString();
    w.finish();
}
