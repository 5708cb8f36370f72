// Digit-only fields refuse foreign text whichever way it comes in, not only typed.
#include "keys.h"
#include "field_input.h"
#include "testsupport.h"

#include <QLineEdit>
#include <functional>

using namespace zire::test;

TEST(DigitFields, PastedAndDroppedTextIsRefusedWholeUnlessItIsDigits)
{
    const QList<QPair<const char *, std::function<void(QLineEdit *, const QString &)>>> ways{
        {"pasted", paste_text}, {"dropped", drop_text}};
    struct Case {
        const char *before, *put, *after;
    };
    for (const auto &[how, put] : ways) {
        for (const Case &c : {Case{"", "123", "123"}, Case{"", "abc", ""}, Case{"", "-5", ""}, Case{"", "1 234,5", ""},
                              Case{"7", "12", "712"}, Case{"7", "1x", "7"}}) {
            SCOPED_TRACE(std::string(how) + " '" + c.put + "' into '" + c.before + "'");
            QLineEdit edit;
            zire::ui::digits_only(&edit);
            edit.resize(200, 24);
            edit.setText(c.before);
            edit.end(false);
            put(&edit, c.put);
            EXPECT_EQ(edit.text(), c.after);
        }
    }
    // Typing goes on as before, and a text the program sets is left as it is
    // (a stored product code "12A4" is shown so the operator can correct it).
    QLineEdit edit;
    zire::ui::digits_only(&edit);
    type_text(&edit, "1a-2");
    EXPECT_EQ(edit.text(), "12");
    edit.setText("12A4");
    EXPECT_EQ(edit.text(), "12A4");
}
