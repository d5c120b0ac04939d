// The remote panel's pure rules: row texts, paths, selection and type-ahead.
#include <gtest/gtest.h>

#include "presentation/screens/sftp_manager/remote_panel_model.h"
#include "support/qt_printers.h"

namespace remote_panel_model_test {

namespace {

using namespace RemotePanel;

SftpEntry entry(const QString &name, bool folder, std::optional<quint64> size = std::nullopt) {
    SftpEntry e;
    e.name = name;
    e.attrs.permissions = folder ? 040755u : 0100644u;
    e.attrs.size = size;
    return e;
}

TEST(RemotePanelRules, FormatsSizesDatesAndIcons) {
    const struct {
        quint64 bytes;
        const char *text;
    } sizes[] = {{0, "0 B"},           {1023, "1023 B"},           {1024, "1.0 KB"},         {1075, "1.0 KB"},
                 {1076, "1.1 KB"},     {1572864, "1.5 MB"},        {1073741824, "1.0 GB"}, {1048575, "1024.0 KB"}};
    for (const auto &c : sizes) EXPECT_EQ(fmtSize(c.bytes), c.text) << c.bytes;

    EXPECT_EQ(sizeColumn(entry("empty", false, 0)), "");
    EXPECT_EQ(sizeColumn(entry("one", false, 1)), "1 B");
    EXPECT_EQ(sizeColumn(entry("dir", true, 4096)), "<DIR>");
    SftpEntry noTime = entry("x", false);
    EXPECT_EQ(dateColumn(noTime), "");
    noTime.attrs.mtime = 0; // FTP without a time: the epoch, in local time
    EXPECT_EQ(dateColumn(noTime), QDateTime::fromSecsSinceEpoch(0).toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(fmtDate(1700000000), QDateTime::fromSecsSinceEpoch(1700000000).toString("yyyy-MM-dd HH:mm"));

    const struct {
        const char *name, *icon;
    } icons[] = {{"main.go", "code"},          {"go", "code"},          {"env", "settings"},   {".env", "settings"},
                 {"Makefile", "insert_drive_file"}, {"A.JSON", "data_object"}, {"x.tar.gz", "folder_zip"}, {"notes.", "insert_drive_file"},
                 {"page.htm", "html"},       {"run.BASH", "terminal"}};
    for (const auto &c : icons) EXPECT_EQ(fileIcon(c.name), c.icon) << c.name;
}

TEST(RemotePanelRules, BuildsPathsAsText) {
    EXPECT_EQ(fullPath("/", "etc"), "/etc");
    EXPECT_EQ(fullPath("/var/www", "html"), "/var/www/html");
    const struct {
        const char *folder, *parent, *label;
    } cases[] = {{"/srv/www", "/srv", "srv/"}, {"/srv", "/", "/"}, {"/", "/", "/"}, {"/a//b/", "/a", "a/"}};
    for (const auto &c : cases) {
        EXPECT_EQ(parentOf(c.folder), c.parent) << c.folder;
        EXPECT_EQ(parentLabel(c.folder), c.label) << c.folder;
    }
    EXPECT_EQ(typeAheadOffset(10, 36, 300, 10000), 360 - 100);
    EXPECT_EQ(typeAheadOffset(1, 36, 300, 10000), 0);
    EXPECT_EQ(typeAheadOffset(100, 36, 300, 500), 500);
}

TEST(RemotePanelSelection, ClicksWithAndWithoutModifiers) {
    const QStringList names = {"r0", "r1", "r2", "r3", "r4", "r5", "r6"};
    struct Step {
        int index;
        int mods;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        QStringList selected;
        std::optional<int> anchor;
        std::optional<QString> focused;
    } cases[] = {
        {"plain click", {{3, NoModifier}}, {"r3"}, 3, QString("r3")},
        {"shift without anchor acts plain", {{4, ShiftModifier}}, {"r4"}, 4, QString("r4")},
        {"shift from anchor 5 to row 2", {{5, NoModifier}, {2, ShiftModifier}}, {"r5", "r2", "r3", "r4"}, 2, QString("r5")},
        {"ctrl adds and anchors, focus stays", {{1, NoModifier}, {4, CommandModifier}}, {"r1", "r4"}, 4, QString("r1")},
        {"ctrl on the only row empties and drops anchor", {{1, NoModifier}, {1, CommandModifier}}, {}, std::nullopt, QString("r1")},
        {"then shift acts as a plain click",
         {{1, NoModifier}, {1, CommandModifier}, {5, ShiftModifier}},
         {"r5"},
         5,
         QString("r5")},
        {"ctrl+shift with anchor ranges", {{0, NoModifier}, {2, ShiftModifier | CommandModifier}}, {"r0", "r1", "r2"}, 2, QString("r0")},
        {"index outside ignored", {{9, NoModifier}}, {}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Selection s;
        s.setNames(names);
        for (const Step &st : c.steps) s.click(st.index, st.mods);
        EXPECT_EQ(s.selected(), c.selected);
        EXPECT_EQ(s.anchor(), c.anchor);
        EXPECT_EQ(s.focused(), c.focused);
    }
}

TEST(RemotePanelSelection, StaleAnchorAndSelectAll) {
    Selection s;
    s.setNames({"a", "b", "c", "d", "e", "f"});
    s.click(5, NoModifier);
    s.setNames({"a", "b"}); // a shorter listing arrived
    EXPECT_FALSE(s.anchor().has_value());
    s.click(1, ShiftModifier); // no range read beyond the listing
    EXPECT_EQ(s.selected(), QStringList({"b"}));

    s.selectAll();
    EXPECT_EQ(s.selected(), QStringList({"a", "b"}));
    EXPECT_EQ(s.anchor(), 1);
    EXPECT_FALSE(s.focused().has_value());
    EXPECT_TRUE(s.selectMode());
    s.clear();
    EXPECT_FALSE(s.isSelecting());
    EXPECT_FALSE(s.selectMode());

    Selection empty;
    empty.selectAll();
    EXPECT_FALSE(empty.isSelecting());
    EXPECT_FALSE(empty.selectMode());
    EXPECT_FALSE(empty.anchor().has_value());
}

TEST(RemotePanelTypeAhead, PrefixWithinTheWindowAndRestart) {
    const QStringList names = {"Docs", "dist", "download", "xray", "Xeno", ".hidden"};
    struct Key {
        char c;
        qint64 at;
    };
    struct Case {
        const char *name;
        QList<Key> keys;
        std::optional<int> last;
        QString buffer;
    } cases[] = {
        {"d then o within 800 ms", {{'d', 1000}, {'o', 1500}}, 0, "do"},
        {"d then w within 800 ms", {{'d', 1000}, {'w', 1500}}, std::nullopt, "w"},
        {"do then w continues", {{'d', 1000}, {'o', 1100}, {'w', 1200}}, 2, "dow"},
        {"a pause starts over", {{'d', 1000}, {'i', 1800}}, std::nullopt, "i"},
        {"just inside the window", {{'d', 1000}, {'i', 1799}}, 1, "di"},
        {"dx restarts with x", {{'d', 1000}, {'x', 1200}}, 3, "x"},
        {"upper case typed", {{'X', 1000}, {'E', 1100}}, 4, "xe"},
        {"no match at all", {{'q', 1000}}, std::nullopt, "q"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TypeAhead t;
        std::optional<int> hit;
        for (const Key &k : c.keys) hit = t.type(QChar(k.c), k.at, names);
        EXPECT_EQ(hit, c.last);
        EXPECT_EQ(t.buffer(), c.buffer);
    }
}

} // namespace

} // namespace remote_panel_model_test
