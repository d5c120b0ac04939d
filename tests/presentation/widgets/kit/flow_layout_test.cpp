#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "presentation/widgets/kit/flow_layout.h"

namespace flow_layout_test {

namespace {

// A box of a fixed preferred size.
class Chip : public QWidget {
public:
    Chip(int width, int height) : m_size(width, height) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

struct Flow {
    QWidget host;
    FlowLayout *layout = new FlowLayout(&host, 8);
    QList<Chip *> chips;
    explicit Flow(const QList<int> &widths, int height = 20) {
        for (int w : widths) {
            chips << new Chip(w, height);
            layout->addWidget(chips.last());
        }
    }
    // Lays the items out at `width` as a holding layout would and answers their rows' tops.
    QList<int> rowsAt(int width) {
        layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
        QList<int> tops;
        for (Chip *c : chips) tops << c->geometry().top();
        return tops;
    }
};

TEST(FlowLayout, WrapsWhatDoesNotFitAndAsksForTheRowsItNeeds) {
    struct Case {
        int width;
        QList<int> tops;
        int height;
    } cases[] = {
        {400, {0, 0, 0}, 20},   // 100 + 8 + 120 + 8 + 80 = 316: one row
        {316, {0, 0, 0}, 20},   // exactly the row
        {315, {0, 0, 28}, 48},  // the last one goes down, a gap of 8 between rows
        {200, {0, 28, 56}, 76}, // one a row
        {50, {0, 28, 56}, 76},  // narrower than any item: still one a row, never an empty row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        Flow flow({100, 120, 80});
        EXPECT_EQ(flow.layout->heightForWidth(c.width), c.height);
        EXPECT_EQ(flow.rowsAt(c.width), c.tops);
    }
}

TEST(FlowLayout, StartsEveryRowAtTheLeftAndKeepsTheItemsAtTheirPreferredSize) {
    Flow flow({100, 120, 80});
    flow.rowsAt(315);
    EXPECT_EQ(flow.chips[1]->geometry(), QRect(108, 0, 120, 20));
    EXPECT_EQ(flow.chips[2]->geometry(), QRect(0, 28, 80, 20));
}

TEST(FlowLayout, ACentredLayoutPutsEachRowInTheMiddle) {
    Flow flow({100, 120, 80});
    flow.layout->setCentered(true);
    flow.rowsAt(316 + 40); // one row of 316 with 40 to spare
    EXPECT_EQ(flow.chips[0]->geometry(), QRect(20, 0, 100, 20));
    EXPECT_EQ(flow.chips[2]->geometry(), QRect(20 + 236, 0, 80, 20));
    flow.rowsAt(300); // 100 + 8 + 120 = 228 on the first row, 80 alone on the second
    EXPECT_EQ(flow.chips[0]->geometry(), QRect(36, 0, 100, 20));
    EXPECT_EQ(flow.chips[2]->geometry(), QRect(110, 28, 80, 20));
    flow.rowsAt(50); // wider than the room: at the left edge, never before it
    EXPECT_EQ(flow.chips[1]->geometry().left(), 0);
}

TEST(FlowLayout, AHiddenWidgetTakesNoRoom) {
    Flow flow({100, 120, 80});
    flow.host.show();
    flow.chips[1]->hide();
    EXPECT_EQ(flow.layout->heightForWidth(200), 20) << "100 + 8 + 80 fit one row once the middle one is gone";
    EXPECT_EQ(flow.layout->sizeHint(), QSize(188, 20));
}

TEST(FlowLayout, AHoldingColumnGivesItTheHeightOfItsRows) {
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 8);
    for (int i = 0; i < 4; ++i) flow->addWidget(new Chip(90, 30));
    column->addWidget(box);
    column->addStretch(1);
    EXPECT_TRUE(window.hasHeightForWidth());
    EXPECT_GE(window.minimumSizeHint().width(), 90) << "never narrower than its widest item";
    window.resize(400, 300); // 4 × 90 + 3 × 8 = 384: one row
    window.show();
    column->activate();
    EXPECT_EQ(box->height(), 30);
    window.resize(200, 300); // two a row
    column->activate();
    EXPECT_EQ(box->height(), 30 + 8 + 30);
}

// A chip's click may rebuild the set it belongs to: clearing must not delete it under the click.
TEST(FlowLayout, ClearingHidesTheWidgetsAtOnceAndDeletesThemLater) {
    Flow flow({100, 120});
    QPointer<Chip> first = flow.chips[0];
    flow.layout->clear();
    EXPECT_EQ(flow.layout->count(), 0);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

} // namespace

} // namespace flow_layout_test
