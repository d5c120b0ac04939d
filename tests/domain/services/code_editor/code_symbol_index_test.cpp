#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/code_editor/code_symbol_index.h"
#include "support/await.h"

namespace code_symbol_index_test {

namespace {

void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A JavaScript file of exactly `size` bytes declaring `name`.
QByteArray sourceOfSize(const QByteArray &name, qint64 size) {
    QByteArray bytes = "function " + name + "() {}\n";
    while (bytes.size() < size) bytes += QByteArray(qMin<qint64>(100, size - bytes.size() - 1), '/') + "\n";
    bytes.truncate(size);
    return bytes;
}

QStringList names(const QList<CodeSymbol> &symbols) {
    QStringList out;
    for (const CodeSymbol &s : symbols) out << s.name;
    out.sort();
    return out;
}

TEST(CodeSymbolIndexTest, WalkKeepsToItsRules) {
    QTemporaryDir outside, dir;
    const QString root = dir.path();
    write(outside.filePath("far.js"), "function far() {}\n");
    write(root + "/a.php", "<?php\nclass Shop {\n  public function buy() {}\n}\n");
    write(root + "/src/b.ts", "export function fromTs() {}\n");
    write(root + "/.github/x.js", "function hidden() {}\n");
    write(root + "/node_modules/y.js", "function vendored() {}\n");
    write(root + "/Pods/w.js", "function pod() {}\n");
    write(root + "/pods/z.js", "function lowerPods() {}\n"); // names compare case-sensitively
    write(root + "/resources/views/home.blade.php", "<?php function blade() {} ?>\n");
    write(root + "/page.TPL.PHP", "<?php function tpl() {} ?>\n");
    write(root + "/notes.txt", "def notes\n");
    write(root + "/edge.js", sourceOfSize("edge", 1048576));
    write(root + "/over.js", sourceOfSize("over", 1048577));
    write(root + "/latin1.py", "def caf\xe9():\n    pass\n");
    write(root + "/.eslintrc.js", "function dotFile() {}\n"); // only dot-folders are skipped
    ASSERT_TRUE(QFile::link(outside.path(), root + "/linked_dir"));
    ASSERT_TRUE(QFile::link(outside.filePath("far.js"), root + "/linked.js"));
    ASSERT_TRUE(QFile::link(root + "/loop", root + "/loop"));

    const SymbolIndexResult r = buildSymbolIndexSync(SymbolIndexParams::forRoot(root));
    EXPECT_EQ(names(r.symbols), (QStringList{"Shop", "buy", "dotFile", "edge", "fromTs", "lowerPods"}));
    // a.php, b.ts, z.js, edge.js, latin1.py (read, then not decoded) and .eslintrc.js.
    EXPECT_EQ(r.fileCount, 6);
    EXPECT_FALSE(r.truncated);
    for (const CodeSymbol &s : r.symbols) EXPECT_TRUE(s.path.startsWith(root + "/")) << s.path.toStdString();
    const auto shop = std::find_if(r.symbols.begin(), r.symbols.end(), [](const CodeSymbol &s) { return s.name == "buy"; });
    ASSERT_NE(shop, r.symbols.end());
    EXPECT_EQ(shop->path, root + "/a.php");
    EXPECT_EQ(shop->qualifiedName(), "Shop::buy");

    // A root given with a trailing separator gives the same paths.
    EXPECT_EQ(buildSymbolIndexSync(SymbolIndexParams::forRoot(root + "/")).symbols.first().path.count("//"), 0);
    const SymbolIndexResult missing = buildSymbolIndexSync(SymbolIndexParams::forRoot(root + "/no/such/folder"));
    EXPECT_TRUE(missing.symbols.isEmpty());
    EXPECT_EQ(missing.fileCount, 0);
    EXPECT_FALSE(missing.truncated);
}

TEST(CodeSymbolIndexTest, TruncatedOnlyWithAnEntryLeftAtTheLimit) {
    QTemporaryDir dir;
    for (int i = 0; i < 4000; ++i) write(dir.filePath(QStringLiteral("f%1.js").arg(i)), "");
    SymbolIndexResult r = buildSymbolIndexSync(SymbolIndexParams::forRoot(dir.path()));
    EXPECT_EQ(r.fileCount, 4000);
    EXPECT_FALSE(r.truncated);
    write(dir.filePath("sub/one_more.js"), "");
    r = buildSymbolIndexSync(SymbolIndexParams::forRoot(dir.path()));
    EXPECT_EQ(r.fileCount, 4000);
    EXPECT_TRUE(r.truncated);
}

TEST(CodeSymbolIndexTest, LookupOrderAndFamilies) {
    CodeSymbolIndex index;
    QSignalSpy changed(&index, &Store::changed);
    index.updateFile("/p/k.php", "class Item {}");
    index.updateFile("/p/f.php", "function Item() {}");
    index.updateFile("/p/c.php", "define('Item', 1);");
    index.updateFile("/p/cur.php", "define('Item', 2);");
    index.updateFile("/p/t.ts", "type Item = {}");
    EXPECT_EQ(changed.count(), 5);

    QStringList order;
    for (const CodeSymbol &s : index.lookup("Item", "php", "/p/cur.php")) order << s.path;
    EXPECT_EQ(order, (QStringList{"/p/cur.php", "/p/f.php", "/p/k.php", "/p/c.php"}));
    ASSERT_EQ(index.lookup("Item", "js", "/p/cur.php").size(), 1);
    EXPECT_TRUE(index.lookup("Item", "python", "/p/cur.php").isEmpty());
    EXPECT_TRUE(index.lookup("Nothing", "php", "").isEmpty());

    // Templates and files without a family change nothing and say nothing.
    index.updateFile("/p/view.twig", "{% macro Item() %}");
    index.updateFile("/p/notes.txt", "def Item");
    index.removeFile("/p/never.php");
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(index.byPath().size(), 5);

    // A new text replaces the file's symbols under every name.
    index.updateFile("/p/f.php", "function Other() {}");
    EXPECT_EQ(index.lookup("Item", "php", "").size(), 3);
    EXPECT_EQ(index.lookup("Other", "php", "").size(), 1);
    index.updateFile("/p/k.php", "");
    index.updateFile("/p/c.php", "");
    index.updateFile("/p/cur.php", "");
    EXPECT_TRUE(index.lookup("Item", "php", "").isEmpty());
    EXPECT_EQ(index.byName().value("Item").size(), 1); // the .ts one
    EXPECT_FALSE(index.byPath().contains("/p/k.php"));
}

// A walk that waits for the test and reports what it was asked.
struct GatedWalk {
    QSemaphore started, release, ended;
    QAtomicInt calls = 0;
    std::atomic_bool sawCancel = false;

    // A superseded walk can still be on the pool when the test ends: let it through and wait for
    // it, or it would wait on this gate after the gate is gone and the program never exits.
    ~GatedWalk() {
        const int n = calls.loadRelaxed();
        release.release(n);
        ended.tryAcquire(n, 10000);
    }

    CodeSymbolIndex::Walk walk() {
        return [this](const SymbolIndexParams &p, const std::atomic_bool *cancel) {
            calls.fetchAndAddRelaxed(1);
            struct End {
                QSemaphore &s;
                ~End() { s.release(); }
            } end{ended};
            started.release();
            release.acquire();
            if (cancel && cancel->load()) sawCancel = true;
            if (p.root.endsWith("broken")) throw std::runtime_error("walk failed");
            SymbolIndexResult r;
            r.symbols.append(CodeSymbol{QFileInfo(p.root).fileName(), CodeSymbolKind::klass, p.root + "/x.php", 1, 6, "class x", {}});
            r.fileCount = 1;
            return r;
        };
    }
};

TEST(CodeSymbolIndexTest, OneWalkPerRootAndOnlyTheLatestApplies) {
    GatedWalk gate;
    CodeSymbolIndex index(gate.walk(), nullptr);
    QFuture<void> first = index.build("/p/first");
    ASSERT_TRUE(gate.started.tryAcquire(1, 5000));
    EXPECT_TRUE(index.isBuilding());
    EXPECT_TRUE(index.build("/p/first").isFinished()); // already being built: returns at once
    EXPECT_EQ(gate.calls.loadRelaxed(), 1);

    QFuture<void> second = index.build("/p/second");
    ASSERT_TRUE(gate.started.tryAcquire(1, 5000));
    EXPECT_EQ(index.root(), "/p/second");
    gate.release.release(); // one of them ends; the first's result is dropped whenever it comes
    gate.release.release();
    testawait::await(first, 5000);
    testawait::await(second, 5000);
    EXPECT_TRUE(gate.sawCancel); // the first walk was told its result would be dropped
    EXPECT_FALSE(index.isBuilding());
    EXPECT_EQ(index.byName().keys(), QStringList{"second"});

    // A failing walk keeps what the index had.
    QFuture<void> broken = index.build("/p/broken");
    gate.release.release();
    testawait::await(broken, 5000);
    EXPECT_FALSE(index.isBuilding());
    EXPECT_EQ(index.byName().keys(), QStringList{"second"});
    EXPECT_EQ(index.root(), "/p/broken");
}

TEST(CodeSymbolIndexTest, TheBuildingFlagFollowsTheLatestBuild) {
    GatedWalk gate;
    CodeSymbolIndex index(gate.walk(), nullptr);
    QFuture<void> first = index.build("/p/a");
    ASSERT_TRUE(gate.started.tryAcquire(1, 5000));
    QFuture<void> second = index.build("/p/b");
    ASSERT_TRUE(gate.started.tryAcquire(1, 5000));
    gate.release.release();
    // Whichever walk took the release, the index is building until the latest has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished() || second.isFinished(); }, 5000));
    if (!second.isFinished()) {
        EXPECT_TRUE(index.isBuilding());
    }
    gate.release.release();
    testawait::await(second, 5000);
    EXPECT_FALSE(index.isBuilding());
    EXPECT_EQ(index.byName().keys(), QStringList{"b"});
}

TEST(CodeSymbolIndexTest, BuildOverARealTree) {
    QTemporaryDir dir;
    write(dir.filePath("app/User.php"), "<?php\nclass User {\n    public function save() {}\n}\n");
    write(dir.filePath("web/user.js"), "function save() {}\n");
    CodeSymbolIndex index;
    QSignalSpy changed(&index, &Store::changed);
    testawait::await(index.build(dir.path()), 10000);
    EXPECT_EQ(changed.count(), 2); // started, applied
    const QList<CodeSymbol> php = index.lookup("save", "php", QString());
    ASSERT_EQ(php.size(), 1);
    EXPECT_EQ(php[0].kind, CodeSymbolKind::method);
    EXPECT_EQ(php[0].line, 3);
    EXPECT_EQ(php[0].column, 20);
    EXPECT_EQ(index.lookup("save", "js", QString()).size(), 1);
}

} // namespace

} // namespace code_symbol_index_test
