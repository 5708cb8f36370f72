// The boxes the operator answers read in Russian, apart from "OK".
#include "messages.h"

#include <QAbstractButton>
#include <QPushButton>

#include <gtest/gtest.h>

using zire::ui::make_message_box;
using zire::ui::make_question_box;

// The question box must carry the title, exactly two buttons labelled Да and Нет, and Yes as its
// default, so Enter answers Да.
TEST(MessageBoxes, TheQuestionAsksDaOrNetAndAMessageHasOK)
{
    const auto question = make_question_box(QStringLiteral("Загрузить данные метроштока в пульт?"));
    EXPECT_EQ(question->windowTitle(), QStringLiteral(" Внимание! "));
    EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QStringLiteral("Да"));
    EXPECT_EQ(question->button(QMessageBox::No)->text(), QStringLiteral("Нет"));
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::Yes));
    EXPECT_EQ(question->buttons().size(), 2);

    for (const auto icon : {QMessageBox::NoIcon, QMessageBox::Critical}) {
        const auto message = make_message_box(icon, QStringLiteral("Связь установлена!"));
        // Each message box, plain or critical, must hold one button before button(Ok) is
        // dereferenced. That button keeps the Latin label OK, and the box shows the text it was
        // given unchanged.
        ASSERT_EQ(message->buttons().size(), 1);
        EXPECT_EQ(message->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_EQ(message->text(), QStringLiteral("Связь установлена!"));
    }
}
