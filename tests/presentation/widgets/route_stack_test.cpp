#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/route_stack.h"

namespace route_stack_test {

namespace {

TEST(RouteStackTest, PagesCloseByTheirOwnBackOrTheBar) {
    QWidget window;
    auto *first = new QWidget;
    auto *stack = new RouteStack(first, &window);
    window.resize(300, 300);
    stack->resize(300, 300);
    window.show();
    EXPECT_FALSE(stack->canPop());
    EXPECT_FALSE(stack->pop()); // the first page never goes

    int closed = 0;
    auto *own = new ToolPlaceholderScreen("json", true); // a page with a back control of its own
    stack->push(own, [&] { ++closed; });
    EXPECT_EQ(stack->top(), own);
    auto *plain = new QWidget;
    stack->push(plain);
    ASSERT_NE(stack->top(), plain); // framed under a back bar
    EXPECT_TRUE(stack->top()->isAncestorOf(plain));
    Q_EMIT own->backRequested(); // covered: ignored
    EXPECT_EQ(stack->depth(), 3);
    stack->top()->findChild<QToolButton *>("routeBack")->click();
    EXPECT_EQ(stack->top(), own);
    Q_EMIT own->backRequested();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(stack->top(), first);

    // The Back key closes the top page and is taken by the stack even with nothing to close.
    stack->push(new QWidget);
    stack->top()->setFocus();
    QTest::keyClick(stack->top(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_FALSE(stack->canPop());

    // Nearest and root stacks.
    auto *innerHost = new QWidget;
    auto *inner = new RouteStack(innerHost);
    stack->push(inner);
    auto *leaf = new QWidget;
    inner->push(leaf);
    EXPECT_EQ(RouteStack::nearest(leaf), inner);
    EXPECT_EQ(RouteStack::root(leaf), stack);
    stack->popToFirst();
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace

} // namespace route_stack_test
