// The window base runs its close hooks once per closing, whatever closes it.
#include "keys.h"
#include "messages.h"
#include "zdialog.h"

#include <gtest/gtest.h>

namespace {

// Counting records how often ZDialog asks mayClose and calls afterClose. Its allow field sets the
// answer mayClose gives, so a test can refuse a close and then permit it.
struct Counting : zire::ui::ZDialog {
    Counting() : ZDialog(QStringLiteral("Counting")) {}
    bool mayClose() override { ++queries; return allow; }
    void afterClose() override { ++closes; }
    bool allow = true;
    int queries = 0;
    int closes = 0;
};

} // namespace

TEST(WindowBase, EveryWayOfClosingRunsTheHooksOnce)
{
    using Close = std::function<void(QDialog &)>;
    // Each entry closes the dialog a different way. Every one of them must end in exactly one
    // mayClose query and one afterClose call.
    const QList<QPair<const char *, Close>> closings{
        {"frame close button", [](QDialog &d) { d.close(); }},
        {"Esc", [](QDialog &d) { zire::ui::press_key(&d, Qt::Key_Escape); }},
        {"reject", [](QDialog &d) { d.reject(); }},
        {"accept", [](QDialog &d) { d.accept(); }},
    };
    for (const auto &[how, close] : closings) {
        SCOPED_TRACE(how);
        zire::ui::Capture capture;
        Counting w;
        // The script is keyed by the same name that Counting passes to ZDialog's constructor. It
        // closes the dialog from inside showModal and checks that the dialog is hidden at once.
        capture.script("Counting", [&](QDialog &d) {
            close(d);
            EXPECT_FALSE(d.isVisible());
        });
        w.showModal();
        EXPECT_EQ(w.queries, 1);
        EXPECT_EQ(w.closes, 1);
        EXPECT_TRUE(capture.unexpected.isEmpty());
    }
}

TEST(WindowBase, RefusedCloseQueryKeepsTheWindowOpen)
{
    zire::ui::Capture capture;
    Counting w;
    // With allow false, the first close must leave the dialog visible with no afterClose. Setting
    // allow inside the script lets the second close through, so closes ends at exactly 1.
    w.allow = false;
    capture.script("Counting", [&](QDialog &d) {
        d.close();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(w.closes, 0);
        w.allow = true;
        d.close();
        EXPECT_FALSE(d.isVisible());
    });
    w.showModal();
    EXPECT_EQ(w.closes, 1);
}
