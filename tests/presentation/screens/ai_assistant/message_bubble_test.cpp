#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "domain/models/ai_message.h"
#include "presentation/screens/ai_assistant/chat_message_list.h"
#include "presentation/screens/ai_assistant/html_preview_screen.h"
#include "presentation/screens/ai_assistant/message_bubble.h"
#include "presentation/screens/code_runner/code_runner_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/web_view/web_view.h"

namespace message_bubble_test {

namespace {

const QColor kAccent(0xF5, 0x50, 0x36);

// A bubble inside a route stack, as the chat shows it.
class BubbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack = new RouteStack(new QWidget);
        stack->resize(700, 600);
        stack->show();
    }
    void TearDown() override { delete stack; }
    MessageBubble *show(const AiMessage &m) {
        auto *b = new MessageBubble(m, false, kAccent, stack->firstPage());
        b->setGeometry(0, 0, 680, b->heightForWidth(680));
        b->show();
        return b;
    }
    static QStringList texts(QWidget *w) {
        QStringList out;
        for (auto *t : w->findChildren<QTextEdit *>(QStringLiteral("chatText"))) out << t->toPlainText();
        return out;
    }
    // The parts in order, a code block as its fences: what the bubble shows of the content.
    static QString shown(MessageBubble *b) {
        QString out;
        QLayout *parts = b->frame()->layout();
        for (int i = 0; i < parts->count(); ++i) {
            QWidget *w = parts->itemAt(i)->widget();
            if (auto *block = qobject_cast<CodeBlock *>(w))
                out += "```" + block->language() + block->code() + "```";
            else if (auto *text = qobject_cast<QTextEdit *>(w))
                out += text->toPlainText();
        }
        return out;
    }
    static QStringList buttons(CodeBlock *block) {
        QStringList out;
        for (auto *b : block->findChildren<QPushButton *>()) out << b->text();
        return out;
    }
    RouteStack *stack = nullptr;
};

TEST_F(BubbleTest, TextBlockTextShowsThreePartsAndTheBlocksActions) {
    MessageBubble *b = show(AiMessage::assistant("First line\n```python\nprint('hi')\n```\nLast line"));
    EXPECT_EQ(texts(b), QStringList({"First line", "Last line"})); // text parts are trimmed
    const auto blocks = b->findChildren<CodeBlock *>();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0]->findChild<QLabel *>("codeTag")->text(), "🐍 python");
    EXPECT_EQ(buttons(blocks[0]), QStringList({"Run", "Copy"}));
    EXPECT_EQ(blocks[0]->body()->toPlainText(), "print('hi')");
    EXPECT_EQ(blocks[0]->code(), "print('hi')\n");
    // The assistant stands left, after its badge.
    EXPECT_GT(b->frame()->x(), 0);
    EXPECT_LT(b->frame()->geometry().right(), b->width() - 1);
}

TEST_F(BubbleTest, BlockActionsFollowTheTag) {
    struct Case {
        QString content, tag;
        QStringList actions;
    };
    const QList<Case> cases = {
        {"```HTML\n<p>x</p>\n```", "HTML", {"Preview", "Copy"}},
        {"```htm\n<p>x</p>\n```", "htm", {"Preview", "Copy"}},
        {"```\n<!DOCTYPE html><p>x</p>\n```", "", {"Preview", "Copy"}},
        {"```sql\nSELECT 1\n```", "sql", {"Copy"}},
        {"```json\n{}\n```", "json", {"Copy"}},
        {"```c++\nint main(){}\n```", "⚡ c++", {"Run", "Copy"}},
    };
    for (const Case &c : cases) {
        MessageBubble *b = show(AiMessage::assistant(c.content));
        auto *block = b->findChild<CodeBlock *>();
        ASSERT_TRUE(block);
        auto *tag = block->findChild<QLabel *>("codeTag");
        EXPECT_EQ(tag ? tag->text() : QString(), c.tag) << c.content.toStdString();
        EXPECT_EQ(buttons(block), c.actions) << c.content.toStdString();
        delete b;
    }
}

TEST_F(BubbleTest, CopyTakesTheCodeAsCapturedAndRunTheTrimmedCode) {
    MessageBubble *b = show(AiMessage::assistant("```bash\n  echo hi\n```"));
    auto *block = b->findChild<CodeBlock *>();
    block->findChild<QPushButton *>("codeCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "  echo hi\n");
    EXPECT_FALSE(FloatingMessage::current(b).isEmpty());

    block->findChild<QPushButton *>("codeRun")->click();
    auto *runner = qobject_cast<CodeRunnerScreen *>(stack->top());
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->code(), "echo hi");
    EXPECT_EQ(runner->languageId(), "bash");
    stack->pop();
}

TEST_F(BubbleTest, PreviewPushesTheHtmlAsCaptured) {
    WebViews::setLibraryPathForTesting("/nonexistent/wrenfold_web_view.so"); // no engine needed here
    MessageBubble *b = show(AiMessage::assistant("```html\n<p>x</p>\n```"));
    b->findChild<CodeBlock *>()->findChild<QPushButton *>("codePreview")->click();
    auto *preview = qobject_cast<HtmlPreviewScreen *>(stack->top());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->html(), "<p>x</p>\n");
    WebViews::setLibraryPathForTesting({});
}

TEST_F(BubbleTest, PressAndHoldCopiesTheWholeMessage) {
    const QString content = "see ```js\nx()\n``` and the context\n\nLOG: boot";
    MessageBubble *user = show(AiMessage::user(content));
    QApplication::clipboard()->clear();
    QWidget *target = user->findChild<QTextEdit *>("chatText")->viewport();
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(MessageBubble::kLongPressMs + 150);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(QApplication::clipboard()->text(), content);
    // The user's bubble stands right.
    EXPECT_GT(user->frame()->x(), user->width() / 3);

    QApplication::clipboard()->setText("before");
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(100); // a click is no hold
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(MessageBubble::kLongPressMs);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    MessageBubble *thinking = show(AiMessage::loading());
    EXPECT_FALSE(thinking->frame());
    EXPECT_TRUE(thinking->findChild<QLabel *>("thinkingText"));
    thinking->copyContent();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// Whatever the model sends, the bubble shows every character of it and builds in reasonable time.
TEST_F(BubbleTest, HostileAnswersRenderWithoutLosingText) {
    QString big;
    for (int i = 0; big.size() < 30 * 1024; ++i)
        big += QStringLiteral("Paragraph %1 with a long_identifier_without_any_break_%1_%1_%1_%1_%1_%1_%1\n").arg(i);
    QString bigWithCode = big + "```python\n" + big + "```\n";
    struct Case {
        const char *name;
        QString content;
    };
    const QList<Case> cases = {
        {"30 KB of text", big},
        {"30 KB of code", bigWithCode},
        {"an unclosed fence", "before ```python\nprint(1)\n" + big},
        {"an empty fence", "``````"},
        {"only a fence", "```\n```"},
    };
    for (const Case &c : cases) {
        QElapsedTimer t;
        t.start();
        MessageBubble *b = show(AiMessage::assistant(c.content));
        QApplication::processEvents();
        EXPECT_LT(t.elapsed(), 3000) << c.name;
        const QRegularExpression space("\\s");
        EXPECT_EQ(shown(b).remove(space), QString(c.content).remove(space)) << c.name;
        delete b;
    }
}

TEST(ChatMessageListTest, BuildsOnlyTheBubblesNearTheView) {
    QList<AiMessage> messages;
    QString answer;
    while (answer.size() < 4000) answer += "Some words of an answer that wraps over lines. ";
    for (int i = 0; i < 200; ++i) messages << (i % 2 ? AiMessage::assistant(answer + QString::number(i)) : AiMessage::user("q" + QString::number(i)));
    ChatMessageList list;
    list.resize(600, 500);
    list.show();
    list.setMessages(messages, kAccent, false);
    EXPECT_EQ(list.count(), 200);
    EXPECT_GT(list.builtCount(), 0);
    EXPECT_LT(list.builtCount(), 30);

    list.scrollToBottom(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.isAtBottom() && list.verticalScrollBar()->maximum() > 0; }, 2000));
    QTest::qWait(50);
    list.scrollToBottom(false);
    QTest::qWait(50);
    EXPECT_TRUE(list.isAtBottom());
    EXPECT_LT(list.builtCount(), 30);
    // What was built at the top is gone again; the last message is on screen.
    MessageBubble *last = list.bubble(199);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isVisible());
    EXPECT_LE(last->geometry().bottom(), list.viewport()->height());

    // An unchanged message keeps its bubble; a replaced one gets a new bubble.
    messages[199] = AiMessage::assistant("short");
    list.setMessages(messages, kAccent, false);
    EXPECT_EQ(list.bubble(199)->message().content, "short");
    EXPECT_EQ(list.bubble(198)->message().content, messages[198].content);
}

} // namespace

} // namespace message_bubble_test
