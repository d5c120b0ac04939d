// The explorer's bar of buttons that gives what does not fit to a "more" menu.
#include <QPushButton>
#include <gtest/gtest.h>

#include "presentation/screens/explorer/explorer_overflow_row.h"
#include "presentation/screens/explorer/explorer_test_support.h"

namespace explorer_overflow_row_test {

namespace {

struct Bar {
    Bar() {
        host.resize(800, 40);
        row = new ExplorerOverflowRow(&host);
        for (const char *name : {"first", "second", "third", "fourth"}) {
            auto *b = new QPushButton(QStringLiteral("BUTTON %1").arg(name));
            b->setObjectName(name);
            b->setToolTip(QStringLiteral("tip %1").arg(name));
            QObject::connect(b, &QPushButton::clicked, [this, name] { clicked << name; });
            row->addButton(b);
            buttons << b;
        }
        host.show();
    }
    void width(int w) {
        row->setGeometry(0, 0, w, 40);
        QCoreApplication::processEvents();
    }
    QStringList shown() const {
        QStringList out;
        for (QPushButton *b : buttons)
            if (b->isVisible()) out << b->objectName();
        return out;
    }
    QStringList overflowed() const {
        QStringList out;
        for (QAbstractButton *b : row->overflowed()) out << b->objectName();
        return out;
    }
    QWidget host;
    ExplorerOverflowRow *row;
    QList<QPushButton *> buttons;
    QStringList clicked;
};

TEST(ExplorerOverflowRow, WhatDoesNotFitGoesToTheMenuWhole) {
    Bar bar;
    const int all = bar.row->sizeHint().width();
    const int one = bar.buttons[0]->sizeHint().width();
    // The button's own size, within its fixed bounds (a style sheet left by another test may
    // widen its hint, never its fixed size).
    QPushButton *moreButton = bar.row->moreButton();
    const int more = moreButton->minimumSize().expandedTo(moreButton->sizeHint()).boundedTo(moreButton->maximumSize()).width();
    ASSERT_EQ(bar.row->minimumSizeHint().width(), more) << "room for the more button at least";
    const struct {
        int width;
        QStringList shown, overflowed;
    } cases[] = {
        {all, {"first", "second", "third", "fourth"}, {}},
        {all - 1, {"first", "second", "third"}, {"fourth"}},
        {bar.row->minimumSizeHint().width() + one + 8, {"first"}, {"second", "third", "fourth"}},
        {bar.row->minimumSizeHint().width(), {}, {"first", "second", "third", "fourth"}},
    };
    for (const auto &c : cases) {
        bar.width(c.width);
        EXPECT_EQ(bar.shown(), c.shown) << c.width;
        EXPECT_EQ(bar.overflowed(), c.overflowed) << c.width;
        EXPECT_EQ(bar.row->moreButton()->isVisible(), !c.overflowed.isEmpty()) << c.width;
        // Nothing is cut or overlaps: every shown control lies inside the row, side by side.
        QList<QWidget *> placed;
        for (QPushButton *b : bar.buttons)
            if (b->isVisible()) placed << b;
        if (bar.row->moreButton()->isVisible()) placed << bar.row->moreButton();
        for (int i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(bar.row->rect().contains(placed[i]->geometry())) << c.width;
            EXPECT_GE(placed[i]->width(), placed[i]->sizeHint().boundedTo(placed[i]->maximumSize()).width())
                << c.width << ": never squeezed";
            for (int j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i]->geometry().intersects(placed[j]->geometry())) << c.width;
        }
    }
}

TEST(ExplorerOverflowRow, TheMenuOffersTheWantedRestAndClicksThem) {
    Bar bar;
    bar.row->setWanted(bar.buttons[3], false);
    bar.width(bar.row->minimumSizeHint().width());
    EXPECT_EQ(bar.overflowed(), QStringList({"first", "second", "third"})) << "an unwanted button is nowhere";
    EXPECT_FALSE(bar.buttons[3]->isVisible());
    bar.row->moreButton()->click();
    EXPECT_EQ(explorertest::menuKeys(&bar.host, "overflowMenu"), QStringList({"0", "1", "2"}));
    ASSERT_TRUE(explorertest::chooseMenu(&bar.host, "overflowMenu", "1"));
    EXPECT_EQ(bar.clicked, QStringList{"second"});

    bar.row->setWanted(bar.buttons[3], true);
    bar.width(bar.row->sizeHint().width());
    EXPECT_EQ(bar.shown(), QStringList({"first", "second", "third", "fourth"}));
}

} // namespace

} // namespace explorer_overflow_row_test
