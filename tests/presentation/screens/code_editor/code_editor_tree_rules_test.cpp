// The explorer's pure rules: the rows a listing gives at every depth, the order, the width of the
// tree, drop targets, paths after a rename, the copied texts, the rename selection, refused new
// names, the recent remote list and the remote rows.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/connection_profile.h"
#include "domain/services/code_editor/remote_workspace.h"
#include "presentation/screens/code_editor/code_editor_tree_rules.h"
#include "support/qt_printers.h"

namespace code_editor_tree_rules_test {

using namespace CodeEditorTree;
using Kind = FileTreeRow::Kind;

QStringList describe(const QList<FileTreeRow> &rows) {
    QStringList out;
    for (const FileTreeRow &r : rows) {
        const char *kind = r.kind == Kind::folder     ? "dir"
                           : r.kind == Kind::excluded ? "excluded"
                           : r.kind == Kind::file     ? "file"
                                                      : "spinner";
        out << QString(r.depth, QLatin1Char(' ')) + QString::fromLatin1(kind) + QLatin1Char(':') + r.name;
    }
    return out;
}

TEST(CodeEditorTreeRules, NamesAreHiddenExcludedOrShownAtEveryDepth) {
    LocalTreeInput in;
    in.rootEntries = {{"/p/node", true}, {"/p/.git", true},    {"/p/.env", false},   {"/p/.env.example", false},
                      {"/p/.x", false},  {"/p/.envrc", false}, {"/p/vendor", false}, {"/p/app.js", false}};
    in.listings["/p/node"] = {{"/p/node/inner", true}};
    in.listings["/p/node/inner"] = {{"/p/node/inner/node_modules", true},
                                    {"/p/node/inner/.cache", true},
                                    {"/p/node/inner/vendor", true},
                                    {"/p/node/inner/x.ts", false}};
    // A folder listed but collapsed shows nothing below it.
    in.listings["/p/.git"] = {{"/p/.git/HEAD", false}};
    in.expanded = {"/p", "/p/node", "/p/node/inner"};
    EXPECT_EQ(describe(localRows(in)),
              (QStringList{"dir:node", " dir:inner", "  excluded:node_modules", "  excluded:vendor", "  file:x.ts", "file:.env",
                           "file:.env.example", "excluded:vendor", "file:app.js"}));
}

TEST(CodeEditorTreeRules, AnExpandedFolderWithoutAListingShowsNoChildren) {
    LocalTreeInput in;
    in.rootEntries = {{"/p/src", true}};
    in.expanded = {"/p/src"};
    const auto rows = localRows(in);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].expanded);
}

TEST(CodeEditorTreeRules, RowsCarryTheSelectedOpenAndActiveMarks) {
    LocalTreeInput in;
    in.rootEntries = {{"/p/src", true}, {"/p/a.js", false}, {"/p/b.js", false}, {"/p/c.js", false}};
    in.selected = QStringLiteral("/p/src");
    in.openPaths = {"/p/a.js", "/p/b.js"};
    in.activePath = QStringLiteral("/p/b.js");
    const auto rows = localRows(in);
    EXPECT_TRUE(rows[0].selected);
    EXPECT_TRUE(rows[1].open && !rows[1].active);
    EXPECT_TRUE(rows[2].open && rows[2].active);
    EXPECT_FALSE(rows[3].open || rows[3].active);
}

TEST(CodeEditorTreeRules, ListingPutsFoldersFirstInCodeUnitOrderAndFollowsLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const char *d : {"b", "Z"}) QDir(root).mkdir(d);
    for (const char *f : {"a.txt", "Y.txt", "_u.txt"}) {
        QFile file(root + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(root + "/b", root + "/linkdir"));
    ASSERT_TRUE(QFile::link(root + "/missing", root + "/broken"));
    QStringList got;
    for (const LocalEntry &e : listFolder(root)) got << (e.isDir ? "dir:" : "file:") + e.path.mid(root.size() + 1);
    EXPECT_EQ(got, (QStringList{"dir:Z", "dir:b", "dir:linkdir", "file:Y.txt", "file:_u.txt", "file:a.txt", "file:broken"}));

    try {
        listFolder(root + "/none");
        ADD_FAILURE() << "a missing folder lists";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().contains("No such file or directory")) << e.message().toStdString();
    }
}

TEST(CodeEditorTreeRules, TheTreeWidthGrowsWithTheDeepestExpandedFolder) {
    const struct {
        QSet<QString> expanded;
        int width;
    } cases[] = {
        {{"/p"}, 580},
        {{"/p", "/p/src"}, 594},
        {{"/p", "/p/src", "/p/src/lib"}, 608},
        {{"/p", "/other/a/b/c"}, 580}, // outside the project
    };
    for (const auto &c : cases)
        EXPECT_EQ(neededTreeWidth("/p", c.expanded), c.width) << QStringList(c.expanded.values()).join(',').toStdString();
}

TEST(CodeEditorTreeRules, AFileMayNotLandInItsOwnFolderOrAboveIt) {
    const struct {
        const char *folder;
        bool accepted;
    } cases[] = {{"/p/src/lib", false}, {"/p/src", false},     {"/p", false},
                 {"/p/test", true},     {"/p/src/lib2", true}, {"/p/src/lib/a.js", false}};
    for (const auto &c : cases) EXPECT_EQ(canDropOn("/p/src/lib/a.js", c.folder), c.accepted) << c.folder;
}

TEST(CodeEditorTreeRules, PathsFollowARenameOfThemselvesOrAFolderAboveThem) {
    const struct {
        const char *path;
        std::optional<QString> after;
    } cases[] = {
        {"/p/src", QStringLiteral("/p/lib")},
        {"/p/src/a.js", QStringLiteral("/p/lib/a.js")},
        {"/p/src/deep/b.js", QStringLiteral("/p/lib/deep/b.js")},
        {"/p/src2/b.js", std::nullopt},
        {"/p/sr", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(followRename(c.path, "/p/src", "/p/lib"), c.after) << c.path;
}

TEST(CodeEditorTreeRules, RelativePathsDropTheProjectFolder) {
    EXPECT_EQ(relativePath("/p/src/app.js", QStringLiteral("/p")), "src/app.js");
    EXPECT_EQ(relativePath("/q/app.js", QStringLiteral("/p")), "/q/app.js");
    EXPECT_EQ(relativePath("/p/app.js", std::nullopt), "/p/app.js");
    EXPECT_EQ(relativePath("/p/app.js", QString()), "/p/app.js");
}

TEST(CodeEditorTreeRules, TheRenameFieldSelectsUpToTheLastDot) {
    const struct {
        const char *name;
        int length;
    } cases[] = {{"app.test.js", 8}, {"Makefile", 8}, {".env", 4}, {"a.", 1}, {"", 0}};
    for (const auto &c : cases) EXPECT_EQ(renameSelection(c.name), std::make_pair(0, c.length)) << c.name;
}

TEST(CodeEditorTreeRules, NewNamesThatWouldLeaveTheFolderAreRefused) {
    for (const char *bad : {"a/b", "..", ".", "/x", "../up"}) EXPECT_TRUE(unsafeNewName(bad).has_value()) << bad;
    for (const char *good : {"a.b", "...", ".env", "-rf", "a b"}) EXPECT_FALSE(unsafeNewName(good).has_value()) << good;
}

// One check for every name typed or moved: a new entry may name subfolders, never leave them.
TEST(CodeEditorTreeRules, NamesForCreateRenameAndMoveStayInsideTheProject) {
    const struct {
        const char *name;
        bool create, rename; // accepted for a new entry / for a rename or a move
    } cases[] = {
        {"app.js", true, true},       {"src/app.js", true, false},   {"../app.js", false, false},
        {"src/../../x", false, false}, {"./x", false, false},        {"/etc/passwd", false, false},
        {"a\nb", false, false},       {"a\rb", false, false},       {"...", true, true},
        {"src/.env", true, false},    {"a..b", true, true},          {"~x", true, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(!unsafeName(c.name, NameUse::create).has_value(), c.create) << c.name;
        EXPECT_EQ(!unsafeName(c.name, NameUse::rename).has_value(), c.rename) << c.name;
    }
    EXPECT_TRUE(isInside("/p/src", "/p/src"));
    EXPECT_TRUE(isInside("/p/src/lib/", "/p/src"));
    EXPECT_FALSE(isInside("/p/src2", "/p/src"));
    EXPECT_FALSE(isInside("/p", "/p/src"));
}

TEST(CodeEditorTreeRules, TheRecentRemoteListKeepsTenWithoutCopies) {
    ConnectionProfile box("id1", "", "SSH Only", "10.0.0.5", 22, "u", "");
    EXPECT_EQ(recentRemoteEntry(box, "/srv"), "ssh|id1|/srv|10.0.0.5");
    box.alias = "Box";
    const QString first = recentRemoteEntry(box, "/srv");
    EXPECT_EQ(first, "ssh|id1|/srv|Box");

    QStringList list;
    for (int i = 0; i < 10; ++i) list = pushRecentRemote(list, recentRemoteEntry(box, "/f" + QString::number(i)));
    const QStringList ten = list;
    EXPECT_EQ(pushRecentRemote(list, list.first()), ten) << "the first entry again changes nothing";
    list = pushRecentRemote(list, first);
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), first);
    EXPECT_FALSE(list.contains(recentRemoteEntry(box, "/f0"))) << "the oldest is dropped";
    list = pushRecentRemote(list, recentRemoteEntry(box, "/f5"));
    EXPECT_EQ(list.first(), recentRemoteEntry(box, "/f5"));
    EXPECT_EQ(list.count(recentRemoteEntry(box, "/f5")), 1);
}

TEST(CodeEditorTreeRules, RemoteRowsShowCachedLevelsOrASpinnerRow) {
    RemoteTreeInput in;
    in.root = "/srv";
    in.cache["/srv"] = {{"a", "/srv/a", true}, {"b", "/srv/b", true}, {"c", "/srv/c", true}, {"x.txt", "/srv/x.txt", false}};
    in.cache["/srv/a"] = {{"in.txt", "/srv/a/in.txt", false}};
    in.cache["/srv/c"] = {{"hidden", "/srv/c/hidden", false}};
    in.expanded = {"/srv", "/srv/a", "/srv/b"};
    in.openPaths = {"/srv/x.txt"};
    in.activePath = "/srv/x.txt";
    EXPECT_EQ(describe(remoteRows(in)), (QStringList{"dir:a", " file:in.txt", "dir:b", "spinner:", "dir:c", "file:x.txt"}));
    EXPECT_TRUE(remoteRows(in).last().active);

    in.cache.remove("/srv");
    EXPECT_TRUE(remoteRows(in).isEmpty());
}

} // namespace code_editor_tree_rules_test
