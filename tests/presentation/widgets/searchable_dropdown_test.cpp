// The compare tools' chooser field and its search dialog, offscreen.
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "presentation/widgets/searchable_dropdown.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace searchable_dropdown_test {

namespace {

const DropdownTextKeys kKeys{"schemadiff_of", "schemadiff_items", "schemadiff_not_found"};

class SearchableDropdownTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        window->show();
    }
    // A field over the items; chosen items and clears are counted.
    _SearchableDropdown *field(const QStringList &items, bool clearable) {
        auto *f = new _SearchableDropdown("Search connection...", "storage", kKeys, window.get());
        f->setGeometry(20, 20, 300, 36);
        f->setItems<QString>(
            items, [](const QString &s) { return s; }, [](const QString &s) { return std::optional<QString>(s.toUpper()); },
            [this](const QString &s) { chosen << s; });
        if (clearable) f->setOnClear([this] { ++clears; });
        f->show();
        return f;
    }
    std::unique_ptr<QWidget> window;
    QStringList chosen;
    int clears = 0;
};

TEST_F(SearchableDropdownTest, PlaceholderIsTheHintWithoutItsSearchWords) {
    const std::pair<const char *, const char *> cases[] = {
        {"Cari koneksi...", "koneksi"},
        {"Search connection...", "Search connection"},
        {"Pick one", "Pick one"},
        {"Cari database... Cari tabel...", "database tabel"},
    };
    for (const auto &[hint, shown] : cases) EXPECT_EQ(_SearchableDropdown::placeholderOf(hint), shown) << hint;
}

TEST_F(SearchableDropdownTest, CountLineAndMatchingAsATable) {
    QStringList twelve;
    for (int i = 0; i < 12; ++i) twelve << QString("table_%1").arg(i, 2, 10, QChar('0'));
    twelve[3] = "Orders";
    twelve[7] = "order_items";
    twelve[9] = "ORDERS_OLD";
    struct Case {
        const char *what;
        QStringList labels;
        QString query;
        QList<int> listed;
        QString count;
        QString empty;
    } cases[] = {
        {"three of twelve, in the items' order", twelve, "order", {3, 7, 9}, "3 of 12 items", ""},
        {"capitals find small letters", {"orders", "users"}, "USERS", {1}, "1 of 2 items", ""},
        {"small letters find capitals", {"Orders", "USERS"}, "users", {1}, "1 of 2 items", ""},
        {"no trimming", {"orders"}, " orders", {}, "0 of 1 items", "Not found"},
        {"the badge is not searched", {"orders"}, "ORDERS!", {}, "0 of 1 items", "Not found"},
        {"no items", {}, "", {}, "0 of 0 items", "Not found"},
        {"an empty search lists all", {"a", "b"}, "", {0, 1}, "2 of 2 items", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList badges;
        for (const QString &l : c.labels) badges << l.toUpper() + "!";
        auto *d = new _SearchableDropdownDialog(window.get(), "Search connection...", c.labels, badges, kKeys);
        d->searchField()->setText(c.query);
        EXPECT_EQ(d->listed(), c.listed);
        EXPECT_EQ(d->countText(), c.count);
        EXPECT_EQ(d->emptyText(), c.empty);
        EXPECT_TRUE(d->searchField()->hasFocus() || !window->isActiveWindow());
        EXPECT_EQ(d->searchField()->placeholderText(), "Search connection...");
        d->close();
    }
}

TEST_F(SearchableDropdownTest, TheSearchClearButtonListsEveryItemAgain) {
    _SearchableDropdown *f = field({"alpha", "beta", "gamma"}, false);
    _SearchableDropdownDialog *d = f->openDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->clearButton()->isVisible());
    d->searchField()->setText("zzz");
    EXPECT_EQ(d->emptyText(), "Not found");
    EXPECT_TRUE(d->clearButton()->isVisible());
    d->clearButton()->trigger();
    EXPECT_EQ(d->query(), "");
    EXPECT_EQ(d->listed(), QList<int>({0, 1, 2}));
    d->searchField()->setText("GAM");
    d->choose(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chosen, QStringList({"gamma"}));
    EXPECT_EQ(f->dialog(), nullptr);
}

TEST_F(SearchableDropdownTest, ClearIconCallsOnlyOnClearAndDismissalCallsNothing) {
    _SearchableDropdown *f = field({"alpha", "beta"}, true);
    EXPECT_FALSE(f->clearButton()->isVisible()); // nothing chosen: the chevron
    f->setSelected(QString("alpha"), QString("MariaDB"));
    ASSERT_TRUE(f->clearButton()->isVisible());
    f->clearButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(f->dialog(), nullptr);
    EXPECT_TRUE(chosen.isEmpty());

    // A click outside the card and Escape dismiss without a choice.
    _SearchableDropdownDialog *d = f->openDialog();
    ASSERT_NE(d, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->dialog(), nullptr);
    d = f->openDialog();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->dialog(), nullptr);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(clears, 1);
}

TEST_F(SearchableDropdownTest, AnEmptyChosenLabelStillCountsAsChosen) {
    _SearchableDropdown *f = field({"x"}, true);
    f->setSelected(QString(""));
    EXPECT_TRUE(f->isChosen());
    EXPECT_EQ(f->shownText(), "");
    EXPECT_TRUE(f->clearButton()->isVisible());
    f->setSelected(std::nullopt);
    EXPECT_FALSE(f->isChosen());
    EXPECT_EQ(f->shownText(), "Search connection");
    EXPECT_FALSE(f->clearButton()->isVisible());
}

TEST_F(SearchableDropdownTest, DialogStaysWithinItsMarginsAndSize) {
    QStringList many;
    for (int i = 0; i < 40; ++i) many << QString("db_%1").arg(i);
    for (const QSize window_ : {QSize(1280, 860), QSize(420, 500)}) {
        window->resize(window_);
        auto *d = new _SearchableDropdownDialog(window.get(), "Search database...", many, {}, kKeys);
        const QRect card = d->panel()->geometry();
        EXPECT_LE(card.width(), 440);
        EXPECT_LE(card.height(), 480);
        EXPECT_GE(card.left(), 40);
        EXPECT_GE(card.top(), 80);
        EXPECT_LE(card.right(), window_.width() - 40);
        EXPECT_LE(card.bottom(), window_.height() - 80);
        if (!qEnvironmentVariableIsEmpty("WF_SCREENSHOT") && window_.width() == 1280) {
            shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
                auto *shot = new _SearchableDropdownDialog(window.get(), "Search database...", many, many, kKeys);
                shot->searchField()->setText("db_1");
                QCoreApplication::processEvents();
                shotfolder::save(*window, "dropdown-" + suffix);
                shot->close();
            });
        }
        d->close();
    }
}

} // namespace

} // namespace searchable_dropdown_test
