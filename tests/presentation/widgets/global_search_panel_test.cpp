#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "presentation/widgets/global_search_panel.h"

namespace global_search_panel_test {

namespace {

class SearchTree {
public:
    SearchTree() { EXPECT_TRUE(m_dir.isValid()); }
    QString root() const { return m_dir.path(); }
    QString path(const QString &rel) const { return m_dir.filePath(rel); }
    void write(const QString &rel, const QByteArray &bytes) {
        const QString full = m_dir.filePath(rel);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private:
    QTemporaryDir m_dir;
};

GlobalSearchParams paramsFor(const QString &root, const QString &query) {
    GlobalSearchParams p;
    p.rootPath = root;
    p.query = query;
    return p;
}

QStringList baseNames(const QList<GlobalSearchFileResult> &files) {
    QStringList names;
    for (const auto &f : files) names << QFileInfo(f.path).fileName();
    names.sort();
    return names;
}

struct Hit {
    int line, column, length;
    QString lineText;
    bool operator==(const Hit &o) const {
        return line == o.line && column == o.column && length == o.length && lineText == o.lineText;
    }
};
std::ostream &operator<<(std::ostream &os, const Hit &h) {
    return os << "{" << h.line << "," << h.column << "," << h.length << ",\"" << h.lineText.toStdString() << "\"}";
}

std::vector<Hit> hitsOf(const QList<GlobalSearchFileResult> &files) {
    std::vector<Hit> hits;
    for (const auto &f : files)
        for (const auto &m : f.matches) hits.push_back({m.line, m.column, m.length, m.lineText});
    return hits;
}

TEST(GlobalSearchNames, ExtensionsKnownNamesAndFilter) {
    const std::vector<std::pair<QString, QString>> extensions = {
        {"main.dart", ".dart"}, {"A.PHP", ".php"}, {"archive.tar.gz", ".gz"}, {".env", ""},
        {".gitignore", ""},     {"Makefile", ""},  {"blade.php", ".php"},     {"x.", "."}};
    for (const auto &[name, ext] : extensions) EXPECT_EQ(GlobalSearch::extensionOf(name), ext) << name.toStdString();

    for (const QString name : {"Dockerfile", "Dockerfile.dev", "Makefile.am", "LICENSE", "readme.txt"})
        EXPECT_TRUE(GlobalSearch::isKnownTextName(name)) << name.toStdString();
    for (const QString name : {".gitignore", "dockerfiles", "notes"})
        EXPECT_FALSE(GlobalSearch::isKnownTextName(name)) << name.toStdString();

    EXPECT_EQ(GlobalSearch::parseExtensionFilter("dart, .PHP ,js"), QStringList({".dart", ".php", ".js"}));
    EXPECT_EQ(GlobalSearch::parseExtensionFilter(" , ,"), QStringList());
    EXPECT_EQ(globalSearchExcludedDirs().size(), 17);
}

// One file, one query: where the matches are and what they report.
TEST(GlobalSearchMatching, MatchesFollowTheQueryOptions) {
    struct Case {
        const char *name;
        QByteArray content;
        QString query;
        bool caseSensitive, wholeWord, regex;
        std::vector<Hit> expected;
    };
    const std::vector<Case> cases = {
        {"whole word skips the underscore neighbour", "a_b a\n", "a", false, true, false, {{1, 4, 1, "a_b a"}}},
        {"whole word after a failed candidate", "foobar Foo\n", "Foo", false, true, false, {{1, 7, 3, "foobar Foo"}}},
        {"case folded by default", "x Foo\n", "foo", false, false, false, {{1, 2, 3, "x Foo"}}},
        {"match case", "x Foo foo\n", "foo", true, false, false, {{1, 6, 3, "x Foo foo"}}},
        {"regex of empty matches only", "abc\n", "^", false, false, true, {}},
        {"regex that does not compile", "(abc\n", "(", false, false, true, {}},
        {"regex alternatives", "cat dog\n", "c.t|d[o]g", false, false, true, {{1, 0, 3, "cat dog"}, {1, 4, 3, "cat dog"}}},
        {"whole word has no effect with regex", "a_b\n", "a", false, true, true, {{1, 0, 1, "a_b"}}},
        {"escaped metacharacters", "a.b axb\n", "a.b", false, false, false, {{1, 0, 3, "a.b axb"}}},
        {"non-overlapping from the left", "aaaa\n", "aa", false, false, false, {{1, 0, 2, "aaaa"}, {1, 2, 2, "aaaa"}}},
        {"every terminator ends a line", "x\r\ny\rz\n\nfoo", "foo", false, false, false, {{5, 0, 3, "foo"}}},
        {"regex counts the same lines", "x\r\ny\rz\n\nfoo", "fo+", false, false, true, {{5, 0, 3, "foo"}}},
        {"columns in UTF-16 units",
         "\xC3\xA9\xF0\x9F\x98\x80 foo\n",
         "foo",
         false,
         false,
         false,
         {{1, 4, 3, QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80 foo")}}},
        {"indentation kept in the column", "    foo();\n", "foo", false, false, false, {{1, 4, 3, "    foo();"}}},
        {"non-ASCII query folds case",
         "\xC3\x89t\xC3\xA9\n",
         QString::fromUtf8("\xC3\xA9t\xC3\xA9"),
         false,
         false,
         false,
         {{1, 0, 3, QString::fromUtf8("\xC3\x89t\xC3\xA9")}}},
        {"not valid UTF-8", "foo \xFF\n", "foo", false, false, false, {}},
        {"surrogate encoded as UTF-8", "foo \xED\xA0\x80\n", "foo", false, false, false, {}},
        {"spaces are a query", "a  b\n", " ", false, false, false, {{1, 1, 1, "a  b"}, {1, 2, 1, "a  b"}}},
        {"a byte-order mark is not counted",
         "\xEF\xBB\xBF"
         "foo\n",
         "foo",
         false,
         false,
         false,
         {{1, 0, 3, "foo"}}},
        {"nor in a regular expression", "\xEF\xBB\xBF foo\n", "f.o", false, false, true, {{1, 1, 3, " foo"}}},
    };
    for (const Case &c : cases) {
        SearchTree tree;
        tree.write("file.txt", c.content);
        GlobalSearchParams p = paramsFor(tree.root(), c.query);
        p.caseSensitive = c.caseSensitive;
        p.wholeWord = c.wholeWord;
        p.useRegex = c.regex;
        EXPECT_EQ(hitsOf(globalSearchSync(p)), c.expected) << c.name;
    }
}

// Chunked reading must not change line numbers or columns at chunk edges.
TEST(GlobalSearchMatching, LargeFilesKeepLinesAcrossChunks) {
    SearchTree tree;
    // A "\r\n" split right at the 256 KiB edge, then a match on the next line.
    QByteArray crlf(262143, 'x');
    for (int i = 1000; i < crlf.size(); i += 1000) crlf[i] = '\n';
    crlf += "\r\nneedle here\n";
    const int linesBefore = int(crlf.left(262143).count('\n')) + 1;
    tree.write("edge.log", crlf);
    // A single line longer than any chunk, with the match at its end.
    QByteArray longLine(700000, 'y');
    longLine += "needle\nsecond needle\n";
    tree.write("long.log", longLine);

    const auto files = globalSearchSync(paramsFor(tree.root(), "needle"));
    ASSERT_EQ(files.size(), 2);
    for (const auto &f : files) {
        if (f.path.endsWith("edge.log")) {
            ASSERT_EQ(f.matches.size(), 1);
            EXPECT_EQ(f.matches[0].line, linesBefore + 1);
            EXPECT_EQ(f.matches[0].lineText, "needle here");
        } else {
            ASSERT_EQ(f.matches.size(), 2);
            EXPECT_EQ(f.matches[0].line, 1);
            EXPECT_EQ(f.matches[0].column, 700000);
            EXPECT_EQ(f.matches[1].line, 2);
            EXPECT_EQ(f.matches[1].column, 7);
        }
    }
}

TEST(GlobalSearchFiles, WhichFilesAreSearched) {
    SearchTree tree;
    const QByteArray hit = "hit\n";
    tree.write("big.log", QByteArray(2 * 1024 * 1024, 'a') + "\n" + hit);      // text extension: read whole
    tree.write("big.xyz", QByteArray(2 * 1024 * 1024, 'a') + "\n" + hit);      // unknown and too large
    tree.write("exact.xyz", hit + QByteArray(1048576 - hit.size(), 'a'));      // exactly 1 MiB still searched
    tree.write("zero_head", hit + QByteArray(10, '\0'));                       // zero in the first 512 bytes
    tree.write("zero_tail", hit + QByteArray(600, 'b') + QByteArray(1, '\0')); // zero after them
    tree.write("image.png", hit);
    tree.write("Dockerfile.dev", hit);
    tree.write("Makefile.am", hit);
    tree.write(".gitignore", hit);
    tree.write("node_modules/dep.js", hit);
    tree.write("src/node_modules/deep.js", hit);
    tree.write("Node_modules/walked.js", hit);
    tree.write(".git/config", hit);
    tree.write("src/main.dart", hit);
    ASSERT_TRUE(QFile::link(tree.path("src/main.dart"), tree.path("link.dart")));
    ASSERT_TRUE(QFile::link(tree.path("src"), tree.path("linkdir")));

    EXPECT_EQ(baseNames(globalSearchSync(paramsFor(tree.root(), "hit"))),
              QStringList({".gitignore", "Dockerfile.dev", "Makefile.am", "big.log", "exact.xyz", "main.dart", "walked.js",
                           "zero_tail"}));

    struct FilterCase {
        const char *filter;
        QStringList expected;
    };
    const std::vector<FilterCase> filters = {
        {"png", {}}, // binary wins over the filter
        {"blade.php", {}},
        {"XYZ", {"big.xyz", "exact.xyz"}}, // a filter skips the size and content test
        {"dart, js", {"main.dart", "walked.js"}},
    };
    for (const auto &c : filters) {
        GlobalSearchParams p = paramsFor(tree.root(), "hit");
        p.extensions = GlobalSearch::parseExtensionFilter(c.filter);
        EXPECT_EQ(baseNames(globalSearchSync(p)), c.expected) << c.filter;
    }
}

TEST(GlobalSearchFiles, LimitsOrderAndMissingRoot) {
    SearchTree tree;
    QByteArray many;
    for (int i = 0; i < 150; ++i) many += "match\n";
    tree.write("many.txt", many);
    tree.write("two.txt", "match match\n");
    for (int i = 0; i < 6; ++i) tree.write(QStringLiteral("one%1.txt").arg(i), "match\n");

    auto files = globalSearchSync(paramsFor(tree.root(), "match"));
    ASSERT_EQ(files.size(), 8);
    EXPECT_TRUE(files[0].path.endsWith("many.txt"));
    EXPECT_EQ(files[0].matches.size(), 100);
    EXPECT_EQ(files[0].matches.last().line, 100);
    EXPECT_TRUE(files[1].path.endsWith("two.txt"));

    GlobalSearchParams limited = paramsFor(tree.root(), "match");
    limited.maxFiles = 3;
    const GlobalSearchOutcome outcome = runGlobalSearch(limited);
    EXPECT_EQ(outcome.searchedFiles, 3);
    EXPECT_EQ(outcome.files.size(), 3);

    EXPECT_TRUE(globalSearchSync(paramsFor(tree.path("missing"), "match")).isEmpty());
    EXPECT_TRUE(globalSearchSync(paramsFor(tree.path("many.txt"), "match")).isEmpty());
    EXPECT_TRUE(globalSearchSync(paramsFor(tree.root(), "")).isEmpty());
}

TEST(GlobalSearchFiles, CancelStopsTheSearch) {
    SearchTree tree;
    for (int i = 0; i < 200; ++i) tree.write(QStringLiteral("d%1/f%2.txt").arg(i % 20).arg(i), "match\n");
    std::atomic_bool cancel{true};
    const GlobalSearchOutcome stopped = runGlobalSearch(paramsFor(tree.root(), "match"), &cancel);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.files.isEmpty());
    EXPECT_EQ(stopped.searchedFiles, 0);

    cancel = false;
    const GlobalSearchOutcome full = runGlobalSearch(paramsFor(tree.root(), "match"), &cancel);
    EXPECT_FALSE(full.cancelled);
    EXPECT_EQ(full.files.size(), 200);
}

class GlobalSearchPanelTest : public ::testing::Test {
protected:
    GlobalSearchPanel *makePanel(std::optional<QString> root) {
        panel = std::make_unique<GlobalSearchPanel>(
            root,
            [this](const QString &path, int line, int column, int length) {
                opened.push_back({path, line, column, length});
                return QFuture<void>();
            },
            [this] { ++closes; }, false);
        panel->resize(360, 600);
        panel->show();
        return panel.get();
    }
    void search(const QString &query) {
        panel->findChild<QLineEdit *>("searchQuery")->setText(query);
        QSignalSpy done(panel.get(), &GlobalSearchPanel::searchFinished);
        panel->runSearch();
        // Under load the search can end before runSearch returns.
        if (!query.isEmpty()) {
            ASSERT_TRUE(!done.isEmpty() || done.wait(5000));
        }
    }
    struct Opened {
        QString path;
        int line, column, length;
    };
    std::unique_ptr<GlobalSearchPanel> panel;
    std::vector<Opened> opened;
    int closes = 0;
};

TEST_F(GlobalSearchPanelTest, StatusLineAndOpeningAMatch) {
    SearchTree tree;
    tree.write("lib/a.dart", "  foo bar\nfoo\n");
    tree.write("b.js", "nothing\n");
    makePanel(tree.root());
    auto *status = panel->findChild<QLabel *>("searchStatus");
    EXPECT_EQ(status->text(), "Ketik untuk mencari, lalu tekan Enter");

    search("foo");
    EXPECT_EQ(status->text(), "2 match di 1 file");
    EXPECT_EQ(panel->relativePath(panel->results()[0].path), "lib/a.dart");
    EXPECT_EQ(GlobalSearchPanel::fileIcon("x/a.dart"), "flutter_dash");
    EXPECT_EQ(GlobalSearchPanel::fileIcon("x/Makefile"), "insert_drive_file");

    auto *list = panel->findChild<QListView *>("searchResults");
    ASSERT_EQ(list->model()->rowCount(), 3); // file row and two match rows
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].line, 1);
    EXPECT_EQ(opened[0].column, 2); // the full line's offset, though the row hides the indentation
    EXPECT_EQ(opened[0].length, 3);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(list->model()->rowCount(), 1); // collapsed
    search("zzz");
    EXPECT_EQ(status->text(), "Tidak ada hasil");
    search("foo");
    EXPECT_EQ(list->model()->rowCount(), 1); // still collapsed after a new search

    // An option toggled with an empty query empties the list.
    panel->findChild<QLineEdit *>("searchQuery")->clear();
    panel->findChild<QToolButton *>("optionMatchCase")->click();
    EXPECT_TRUE(panel->results().isEmpty());
    EXPECT_EQ(status->text(), "Ketik untuk mencari, lalu tekan Enter");

    panel->findChild<QToolButton *>("searchClose")->click();
    EXPECT_EQ(closes, 1);
}

TEST_F(GlobalSearchPanelTest, WithoutRootNothingRuns) {
    makePanel(std::nullopt);
    panel->findChild<QLineEdit *>("searchQuery")->setText("foo");
    panel->runSearch();
    EXPECT_FALSE(panel->isSearching());
    EXPECT_EQ(panel->findChild<QLabel *>("searchStatus")->text(),
              "Belum ada folder project terbuka. Buka folder via menu File → Open Folder.");
}

} // namespace

} // namespace global_search_panel_test
