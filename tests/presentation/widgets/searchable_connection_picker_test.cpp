#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/widgets/searchable_connection_picker.h"

namespace searchable_connection_picker_test {

namespace {
ConnectionProfile profile(const QString &id, const QString &alias, const QString &engine, const QString &host,
                          const QString &user) {
    return ConnectionProfile(id, alias, engine, host, 1, user, "");
}

QList<ConnectionProfile> sample() {
    return {profile("1", "Shop DB", "MySQL", "10.0.0.5", "shop"), profile("2", "Analytics", "PostgreSQL", "pg.local", "ana"),
            profile("3", "", "SQLite", "/data/app.db", ""), profile("4", "Cache", "MySQL", "cache.local", "zed"),
            profile("5", "Docs", "MongoDB", "mongo.local", "")};
}

QStringList ids(const QList<ConnectionProfile> &list) {
    QStringList out;
    for (const auto &p : list) out << p.id;
    return out;
}

TEST(ConnPickerFilter, MatchesAliasHostEngineAndUsernameAfterTrimAndLowerCase) {
    const struct {
        QString query;
        QStringList ids;
    } cases[] = {
        {"", {"1", "2", "3", "4", "5"}},
        {"   ", {"1", "2", "3", "4", "5"}},
        {"  MySQL  ", {"1", "4"}},
        {"zed", {"4"}},             // user name only
        {"APP.DB", {"3"}},          // host
        {"local", {"2", "4", "5"}}, // kept in the given order
        {"shop db", {"1"}},
        {"oracle", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(ids(connpicker::filter(sample(), c.query)), c.ids) << c.query.toStdString();
}

TEST(ConnPickerLooks, LabelsIconsAndColours) {
    const auto p = sample();
    EXPECT_EQ(connpicker::label(p[0], false), "Shop DB");
    EXPECT_EQ(connpicker::label(p[0], true), "Shop DB (MySQL)");
    EXPECT_EQ(connpicker::label(p[2], false), "/data/app.db");

    const QColor primary(0x12, 0x34, 0x56);
    const struct {
        QString engine;
        QColor colour;
        QString icon;
    } cases[] = {
        {"MySQL", QColor(0x00, 0x75, 0x8F), "storage"},
        {"mariadb", QColor(0x00, 0x75, 0x8F), "storage"},
        {"Postgres", QColor(0x33, 0x67, 0x91), "dns"},
        {"PostgreSQL", QColor(0x33, 0x67, 0x91), "dns"},
        {"Mongo", QColor(0x13, 0xAA, 0x52), "eco"},
        {"SQLite", QColor(0x00, 0x3B, 0x57), "inbox"},
        {"CockroachDB", primary, "storage"},
        {"Supabase", primary, "storage"},
        {"PostgreSQL ", primary, "storage"}, // compared whole
    };
    for (const auto &c : cases) {
        EXPECT_EQ(connpicker::engineColor(c.engine, primary), c.colour) << c.engine.toStdString();
        EXPECT_EQ(connpicker::engineIcon(c.engine), c.icon) << c.engine.toStdString();
    }
}

class ConnPickerWidget : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(900, 700);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    SearchableConnDropdown *field(QList<ConnectionProfile> profiles, std::optional<ConnectionProfile> selected = {}) {
        auto *f = new SearchableConnDropdown(
            std::move(profiles), std::move(selected), [this](const ConnectionProfile &p) { chosen << p.id; }, "Pilih...", false,
            12, &window);
        f->setGeometry(10, 10, 300, 38);
        f->show();
        return f;
    }
    QWidget window;
    QStringList chosen;
};

TEST_F(ConnPickerWidget, EmptyListShowsTheHintAndIgnoresTaps) {
    auto *f = field({});
    EXPECT_EQ(f->shownText(), "Pilih...");
    QTest::mouseClick(f, Qt::LeftButton);
    EXPECT_EQ(f->openDialog(), nullptr);
    EXPECT_EQ(f->openPicker(), nullptr);
}

TEST_F(ConnPickerWidget, TypingFiltersTheListAndATapHandsTheProfileBack) {
    auto *f = field(sample(), sample()[1]);
    EXPECT_EQ(f->shownText(), "Analytics");
    QTest::mouseClick(f, Qt::LeftButton);
    ConnSearchDialog *d = f->openDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->searchField()->hasFocus());
    EXPECT_EQ(d->searchField()->placeholderText(), "Cari nama, host, engine...");
    EXPECT_EQ(d->countLabel()->text(), "5 koneksi");

    QTest::keyClicks(d->searchField(), " mysql ");
    EXPECT_EQ(ids(d->listed()), (QStringList{"1", "4"}));
    EXPECT_EQ(d->countLabel()->text(), "5 koneksi"); // the count ignores the filter

    d->searchField()->clear();
    QTest::keyClicks(d->searchField(), "  NoSuch ");
    EXPECT_TRUE(d->listed().isEmpty());
    EXPECT_EQ(d->emptyText(), "Tidak ada koneksi cocok \"NoSuch\"");

    d->searchField()->clear();
    EXPECT_EQ(d->listed().size(), 5);
    d->choose(1); // the already selected profile: still reported
    EXPECT_EQ(chosen, QStringList{"2"});
    EXPECT_EQ(f->openDialog(), nullptr);
}

TEST_F(ConnPickerWidget, ClosingWithoutAChoiceKeepsTheSelection) {
    auto *f = field(sample(), sample()[0]);
    ConnSearchDialog *d = f->openPicker();
    ASSERT_NE(d, nullptr);
    auto *close = d->findChild<QPushButton *>("connPickerClose");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(f->openDialog(), nullptr);

    d = f->openPicker();
    EXPECT_TRUE(d->query().isEmpty()) << "each opening starts with an empty query";
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2)); // the barrier
    EXPECT_EQ(f->openDialog(), nullptr);

    d = f->openPicker();
    QTest::keyClick(d->searchField(), Qt::Key_Escape);
    EXPECT_EQ(f->openDialog(), nullptr);

    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(f->selected()->id, "1");
}
} // namespace

} // namespace searchable_connection_picker_test
