#include <gtest/gtest.h>

#include "presentation/widgets/saved_profile_list_model.h"
#include "support/qt_printers.h"

namespace saved_profile_list_model_test {

namespace {
using namespace SavedProfileListModel;
// The model's row, not the database row type another file of the build may bring in.
using Row = SavedProfileListModel::Row;

// A record type of its own: saved bookmarks, filed into folders, some of them archived.
struct Bookmark {
    QString id, title, url;
    std::optional<QString> folder;
    bool archived = false;
    int visits = 0, position = 0;
};

Item itemOf(const Bookmark &b, const QString &query = {}) {
    Item item;
    item.id = b.id;
    item.groupId = b.folder;
    item.shown = matches({b.title, b.url}, query);
    item.section = b.archived ? 1 : 0;
    item.sort = {b.title, b.visits, b.position};
    return item;
}

// The sections of a bookmark list: the loose ones in the order set by hand, then the archive.
QList<Section> bookmarkSections() {
    Section loose;
    loose.title = QStringLiteral("LOOSE");
    loose.manualOrder = true;
    loose.gapAfter = 6;
    Section archive;
    archive.title = QStringLiteral("ARCHIVE");
    archive.dividerWithGroupsOnly = true;
    return {loose, archive};
}

Input inputOf(const QList<Bookmark> &marks, const QList<SshGroup> &folders, const QString &query = {}) {
    Input in;
    for (const auto &b : marks) in.items << itemOf(b, query);
    in.groups = folders;
    in.sections = bookmarkSections();
    in.searching = !query.isEmpty();
    in.treeGap = 4;
    return in;
}

// "H:id(count)" header (+ when collapsed), "C:id" card, "R0:id" card of the manual order,
// "hint", "D:title", "gap"; depth as dots.
QStringList shape(const Layout &l, const Input &in) {
    QStringList out;
    for (const auto &r : l.rows) {
        const QString indent = QString(".").repeated(r.depth);
        switch (r.kind) {
        case Row::Kind::header:
            out << indent + QString("H:%1(%2)%3").arg(r.group.id).arg(r.count).arg(r.collapsed ? "+" : "");
            break;
        case Row::Kind::card:
            out << indent + (r.reorderIndex >= 0 ? QString("R%1:").arg(r.reorderIndex) : QString("C:")) + in.items[r.record].id;
            break;
        case Row::Kind::emptyHint: out << indent + "hint"; break;
        case Row::Kind::divider: out << "D:" + r.title; break;
        case Row::Kind::gap: out << "gap"; break;
        case Row::Kind::folder: out << "F:" + r.key; break;
        }
    }
    return out;
}

const QList<SshGroup> kFolders = {
    {.id = "work", .name = "Work"}, {.id = "docs", .name = "Docs", .parentId = "work"}, {.id = "empty", .name = "Empty"},
    {.id = "stray", .name = "Stray", .parentId = "gone"}};
const QList<Bookmark> kMarks = {
    {"wiki", "Team wiki", "wiki.lan", "work"},
    {"api", "API docs", "docs.lan/api", "docs"},
    {"news", "News", "news.example", std::nullopt, false, 9, 2},
    {"mail", "Mail", "mail.example", std::nullopt, false, 3, 1},
    {"lost", "Lost", "lost.example", "deleted"},
    {"old", "Old blog", "blog.example", std::nullopt, true},
    {"oldwork", "Old tracker", "tracker.lan", "work", true},
};
} // namespace

TEST(SavedProfileListModelTest, SearchLooksAtTheRecordsTextsIgnoringCase) {
    const struct {
        const char *query;
        bool matched;
    } cases[] = {{"", true}, {"WIKI", true}, {"lan", true}, {"wiki ", false}, {"zzz", false}};
    for (const auto &c : cases) EXPECT_EQ(matches({"Team wiki", "wiki.lan"}, c.query), c.matched) << c.query;
    EXPECT_FALSE(matches({}, "a"));
}

TEST(SavedProfileListModelTest, GroupsSectionsAndTheManualOrder) {
    Input in = inputOf(kMarks, kFolders);
    in.collapsed = {"empty"};
    const Layout l = layout(in);
    // Counts take the subtree; a record filed in a deleted group follows the manual block of
    // its section; the archive keeps the list's order; a group whose parent is gone still shows.
    EXPECT_EQ(shape(l, in), QStringList({"H:work(3)", ".C:wiki", ".C:oldwork", ".H:docs(1)", "..C:api", "gap", "H:empty(0)+",
                                         "gap", "H:stray(0)", ".hint", "gap", "D:LOOSE", "R0:news", "R1:mail", "C:lost", "gap",
                                         "D:ARCHIVE", "C:old"}));
    EXPECT_EQ(l.reorderIds, QStringList({"news", "mail"}));
    EXPECT_EQ(l.shown, kMarks.size());

    // Sorted another way, or while searching, nothing is reordered.
    in.manualSort = false;
    EXPECT_TRUE(layout(in).reorderIds.isEmpty());
}

TEST(SavedProfileListModelTest, ASearchHidesRecordsButNotTheirCounts) {
    Input in = inputOf(kMarks, kFolders, "api");
    // Groups without a match and without sub-groups drop out, and so do their gaps and hints.
    EXPECT_EQ(shape(layout(in), in), QStringList({"H:work(3)", ".H:docs(1)", "..C:api", "gap"}));
    EXPECT_EQ(layout(in).shown, 1);

    in = inputOf(kMarks, kFolders, "e");
    const QStringList rows = shape(layout(in), in);
    EXPECT_TRUE(rows.contains("C:news")) << rows.join(' ').toStdString();
    EXPECT_FALSE(rows.contains("R0:news")) << "no grips while searching";
    EXPECT_FALSE(rows.contains(".hint"));
}

TEST(SavedProfileListModelTest, RecordsShownApartAndSectionDividers) {
    // Without groups the archive has no divider; a record the list shows apart counts as shown
    // and in its group's count, yet has no row.
    QList<Bookmark> marks = {kMarks[2], kMarks[5]};
    Input in = inputOf(marks, {});
    EXPECT_EQ(shape(layout(in), in), QStringList({"D:LOOSE", "R0:news", "gap", "C:old"}));

    marks = {{"pinned", "Pinned", "p.example", "work"}, kMarks[0]};
    in = inputOf(marks, {kFolders[0]});
    in.items[0].section = -1;
    const Layout l = layout(in);
    EXPECT_EQ(shape(l, in), QStringList({"H:work(2)", ".C:wiki", "gap"}));
    EXPECT_EQ(l.shown, 2);
}

TEST(SavedProfileListModelTest, SortModesOrderByTheirKeysAndKeepTies) {
    const QList<SortKeys> keys = {{"beta", 1, 3}, {"Alpha", 5, 2}, {"alpha", 7, 0}, {"gamma", 0, 1}};
    const struct {
        SortMode mode;
        QList<int> order;
    } cases[] = {
        {SortMode::manual, {2, 3, 1, 0}},
        {SortMode::byName, {1, 2, 0, 3}}, // "Alpha" and "alpha" tie: list order
        {SortMode::byUsage, {2, 1, 0, 3}},
    };
    for (const auto &c : cases) EXPECT_EQ(sortedOrder(keys, c.mode), c.order) << sortModeName(c.mode).toStdString();
    EXPECT_EQ(sortedOrder({{"b", 0, 1}, {"a", 0, 0}}, SortMode::byUsage), QList<int>({0, 1}));

    // Asked to, the layout sorts before it files the records (news: 9 visits at position 2,
    // mail: 3 visits at position 1); without a mode it keeps the list's order.
    const struct {
        std::optional<SortMode> mode;
        QStringList manualBlock;
    } layouts[] = {
        {std::nullopt, {"news", "mail"}},
        {SortMode::manual, {"mail", "news"}},
        {SortMode::byName, {"mail", "news"}},
        {SortMode::byUsage, {"news", "mail"}},
    };
    for (const auto &c : layouts) {
        Input in = inputOf(kMarks, kFolders);
        in.sort = c.mode;
        EXPECT_EQ(layout(in).reorderIds, c.manualBlock);
    }

    for (SortMode mode : {SortMode::manual, SortMode::byName, SortMode::byUsage}) {
        EXPECT_EQ(sortModeFromName(sortModeName(mode)), mode);
        EXPECT_FALSE(sortIcon(mode).isEmpty());
    }
    EXPECT_EQ(sortModeFromName("sideways"), SortMode::manual);
}

} // namespace saved_profile_list_model_test
