// The stored worksheet and dashboard lists in a test preference file: hostile stored texts,
// the backup of an unreadable list before a save replaces it, identity by name and table,
// save order, and a write that cannot be encoded.
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/dbi/dbi_stores.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace dbi_stores_test {

namespace {

template <typename T> T await(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    return async::take(f);
}

const char *const worksheetsKey = "dbi_worksheets_v1";
const char *const dashboardsKey = "dbi_dashboards_v1";

QString fieldJson(const char *name) {
    return QStringLiteral(R"({"name":"%1","sqlType":"text","role":"dimension","dataType":"text"})").arg(name);
}

DbiWorksheet worksheet(const QString &name, const QString &table, const QString &database = "shop") {
    DbiWorksheet w;
    w.name = name;
    w.table = table;
    w.database = database;
    w.shelf.columns << DbiPill::forField(DbiField::typed("region", "text"));
    return w;
}

QStringList described(const QList<DbiWorksheet> &list) {
    QStringList out;
    for (const auto &w : list) out << w.name + "@" + w.table + "/" + w.database;
    return out;
}

class DbiStoresTest : public testenv::PreferencesTest {
protected:
    static void put(const char *key, const QString &text) { Preferences::instance().setString(key, text); }
    static QString stored(const QString &key) { return Preferences::instance().getString(key).value_or("<none>"); }
    // Each case of a table starts from an empty preference file.
    static void clearAll() {
        for (const auto &key : Preferences::instance().keys()) Preferences::instance().remove(key);
    }
};

} // namespace

TEST_F(DbiStoresTest, HostileWorksheetTexts) {
    const QString pill = QStringLiteral(R"({"field":%1})").arg(fieldJson("region"));
    auto filter = [](const QString &extra) {
        return QStringLiteral(R"([{"name":"W","shelf":{"filters":[{"field":%1%2}]}}])").arg(fieldJson("region"), extra);
    };
    const struct {
        const char *what;
        QString text;
        int count; // -1: the list reads as empty because the text is unreadable
        std::function<void(const DbiWorksheet &)> check;
    } cases[] = {
        {"not JSON", "[{", -1, {}},
        {"an object", R"({"name":"W"})", -1, {}},
        {"an element that is no object", "[1]", -1, {}},
        {"a pill without field", QStringLiteral(R"([{"name":"A"},{"shelf":{"rows":[{"agg":"sum"}]}}])"), -1, {}},
        {"a tile-like text where a slot pill belongs", R"([{"shelf":{"color":"region"}}])", -1, {}},
        {"empty text", "", 0, {}},
        {"an empty array", "[]", 0, {}},
        {"topN 3.9", filter(R"(,"kind":"topN","topN":3.9)"), 1, [](const DbiWorksheet &w) { EXPECT_EQ(w.shelf.filters[0].topN, 3); }},
        {"topN absent", filter(R"(,"kind":"topN")"), 1, [](const DbiWorksheet &w) { EXPECT_EQ(w.shelf.filters[0].topN, 10); }},
        {"kind TOPN", filter(R"(,"kind":"TOPN")"), 1,
         [](const DbiWorksheet &w) { EXPECT_EQ(w.shelf.filters[0].kind, DbiFilterKind::inList); }},
        {"inMemory as the text true", QStringLiteral(R"([{"inMemory":"true","shelf":{"columns":[%1]}}])").arg(pill), 1,
         [](const DbiWorksheet &w) {
             EXPECT_FALSE(w.inMemory);
             EXPECT_EQ(w.name, "Worksheet");
             EXPECT_EQ(w.shelf.columns.size(), 1);
         }},
        {"topN as text", filter(R"(,"topN":"3")"), -1, {}},
    };
    for (const auto &c : cases) {
        clearAll();
        put(worksheetsKey, c.text);
        const auto list = await(DbiWorksheetStore::loadAll());
        if (c.count < 0) {
            EXPECT_TRUE(list.isEmpty()) << c.what;
            EXPECT_EQ(stored(QString(worksheetsKey) + "_unreadable_backup"), c.text) << c.what;
            continue;
        }
        ASSERT_EQ(list.size(), c.count) << c.what;
        if (c.check) c.check(list[0]);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(stored(QString(worksheetsKey) + "_unreadable_backup"), "<none>") << c.what;
        }
    }
}

TEST_F(DbiStoresTest, HostileDashboardTexts) {
    const struct {
        const char *what;
        const char *text;
        int count;
        std::function<void(const DbiDashboard &)> check;
    } cases[] = {
        {"a tile y as text", R"([{"name":"A"},{"tiles":[{"worksheetName":"S","y":"2"}]}])", -1, {}},
        {"tiles as an object", R"([{"tiles":{}}])", -1, {}},
        {"a tile without sizes", R"([{"tiles":[{"worksheetName":"S","x":2.7}]}])", 1,
         [](const DbiDashboard &d) {
             EXPECT_EQ(d.name, "Dashboard");
             EXPECT_EQ(d.tiles[0].x, 2);
             EXPECT_EQ(d.tiles[0].w, 6);
             EXPECT_EQ(d.tiles[0].h, 3);
         }},
        {"enabled null or false", R"([{"globalFilters":[{"field":"a","enabled":null},{"field":"b","enabled":false}]}])", 1,
         [](const DbiDashboard &d) {
             EXPECT_TRUE(d.globalFilters[0].enabled);
             EXPECT_FALSE(d.globalFilters[1].enabled);
         }},
    };
    for (const auto &c : cases) {
        clearAll();
        put(dashboardsKey, QString::fromUtf8(c.text));
        const auto list = await(DbiDashboardStore::loadAll());
        if (c.count < 0) {
            EXPECT_TRUE(list.isEmpty()) << c.what;
            EXPECT_EQ(stored(QString(dashboardsKey) + "_unreadable_backup"), QString::fromUtf8(c.text)) << c.what;
            continue;
        }
        ASSERT_EQ(list.size(), c.count) << c.what;
        c.check(list[0]);
    }
}

TEST_F(DbiStoresTest, ASaveAfterAnUnreadableReadKeepsTheOldTextInTheBackup) {
    const QString old = QStringLiteral(R"([{"name":"Kept","table":"orders"},{"name":"Bad","shelf":{"rows":[{}]}}])");
    put(worksheetsKey, old);
    EXPECT_TRUE(await(DbiWorksheetStore::loadAll()).isEmpty());
    await(DbiWorksheetStore::save(worksheet("New", "orders")));
    EXPECT_EQ(stored(QString(worksheetsKey) + "_unreadable_backup"), old);
    EXPECT_EQ(described(await(DbiWorksheetStore::loadAll())), QStringList{"New@orders/shop"});

    const QString oldBoards = QStringLiteral(R"([{"name":"Kept"},{"tiles":[{"h":"x"}]}])");
    put(dashboardsKey, oldBoards);
    await(DbiDashboardStore::saveAll({DbiDashboard{.name = "New"}}));
    EXPECT_EQ(stored(QString(dashboardsKey) + "_unreadable_backup"), "<none>") << "a save alone reads nothing";
    put(dashboardsKey, oldBoards);
    EXPECT_TRUE(await(DbiDashboardStore::loadAll()).isEmpty());
    await(DbiDashboardStore::saveAll({DbiDashboard{.name = "New"}}));
    EXPECT_EQ(stored(QString(dashboardsKey) + "_unreadable_backup"), oldBoards);
}

TEST_F(DbiStoresTest, SavingReplacesTheSameNameAndTableAndAppends) {
    await(DbiWorksheetStore::saveAll({worksheet("A", "orders"), worksheet("B", "orders"), worksheet("A", "items"),
                                      worksheet("A", "orders", "other")}));
    await(DbiWorksheetStore::save(worksheet("A", "orders", "new")));
    EXPECT_EQ(described(await(DbiWorksheetStore::loadAll())), (QStringList{"B@orders/shop", "A@items/shop", "A@orders/new"}));
}

TEST_F(DbiStoresTest, SavesLandInTheOrderTheyWereStarted) {
    // Started without waiting: each reads what the one before it wrote.
    QList<QFuture<void>> saves;
    for (const char *name : {"one", "two", "three"}) saves << DbiWorksheetStore::save(worksheet(name, "t"));
    saves << DbiWorksheetStore::save(worksheet("one", "t", "again"));
    const QFuture<QList<DbiWorksheet>> read = DbiWorksheetStore::loadAll();
    for (auto &s : saves) await(s);
    EXPECT_EQ(described(await(read)), (QStringList{"two@t/shop", "three@t/shop", "one@t/again"}));

    QList<QFuture<void>> boards;
    for (int i = 1; i <= 5; ++i) boards << DbiDashboardStore::saveAll({DbiDashboard{.name = QString::number(i)}});
    for (auto &b : boards) await(b);
    const auto last = await(DbiDashboardStore::loadAll());
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].name, "5");
}

TEST_F(DbiStoresTest, AListThatCannotBeEncodedKeepsThePreviousText) {
    await(DbiWorksheetStore::saveAll({worksheet("A", "orders")}));
    const QString before = stored(worksheetsKey);
    DbiWorksheet bad = worksheet("B", "orders");
    bad.shelf.filters << DbiFilterDef{.field = DbiField::typed("n", "int"), .kind = DbiFilterKind::range, .rangeMin = qQNaN()};
    const QFuture<void> refused = DbiWorksheetStore::save(bad);
    ASSERT_TRUE(async::waitFor(refused, 5000));
    EXPECT_TRUE(async::errorOf(refused));
    EXPECT_EQ(stored(worksheetsKey), before);
    EXPECT_EQ(described(await(DbiWorksheetStore::loadAll())), QStringList{"A@orders/shop"});
}

} // namespace dbi_stores_test
