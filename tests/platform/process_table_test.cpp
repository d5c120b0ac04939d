#include "platform/process_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace process_table_test {

TEST(ProcessTableTest, StatLines) {
    struct Case {
        const char *line;
        bool ok;
        qint64 pid, parent;
        const char *name;
    } cases[] = {
        {"1234 (bash) S 1 1234 1234 34816 1234 4194304", true, 1234, 1, "bash"},
        {"77 (my prog (v2)) R 12 77 77 0", true, 77, 12, "my prog (v2)"},
        {"78 (a) b) S 3 0", true, 78, 3, "a) b"},
        {"79 () S 4", true, 79, 4, ""},
        {"80 (name) S", false, 0, 0, ""},
        {"81 (name S 1", false, 0, 0, ""},
        {"(name) S 1", false, 0, 0, ""},
        {"x2 (name) S 1", false, 0, 0, ""},
        {"82 (name) S -1", false, 0, 0, ""},
    };
    for (const Case &c : cases) {
        const auto s = ProcessTableReader::parseStat(QByteArray(c.line));
        ASSERT_EQ(s.has_value(), c.ok) << c.line;
        if (!s) continue;
        EXPECT_EQ(s->pid, c.pid);
        EXPECT_EQ(s->parent, c.parent);
        EXPECT_EQ(s->name, c.name);
    }
}

TEST(ProcessTableTest, FixtureTree) {
    QTemporaryDir root;
    auto proc = [&](const QString &pid, const QByteArray &stat) {
        QDir(root.path()).mkpath(pid);
        QFile f(root.filePath(pid + "/stat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stat);
    };
    proc("10", "10 (-zsh) S 1 10 10 0\n");
    proc("12", "12 (docker-compose) S 10 12 10 0\n");
    proc("11", "11 (tmux: server) S 10 11 11 0\n");
    proc("300", "300 (bad\n");
    QDir(root.path()).mkpath("301"); // vanished before its stat was read
    proc("self", "1 (not a pid) S 0\n");
    proc("302", "999 (lies about its pid) S 10\n");
    QFile::link("/", root.filePath("10/cwd"));

    const auto t = ProcessTableReader::read(root.path());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->names.size(), 3);
    EXPECT_EQ(t->names.value(11), "tmux: server");
    EXPECT_EQ(t->children.value(10), (QList<qint64>{11, 12})) << "ascending ids";
    EXPECT_EQ(t->children.value(1), QList<qint64>{10});
    EXPECT_EQ(ProcessTableReader::currentFolder(10, root.path()), "/");
    EXPECT_FALSE(ProcessTableReader::currentFolder(12, root.path()));
    EXPECT_FALSE(ProcessTableReader::read(root.filePath("missing")));
}

TEST(ProcessTableTest, ThisProcessOnTheRealProc) {
    const auto t = ProcessTableReader::read();
    ASSERT_TRUE(t);
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(t->names.contains(self));
    EXPECT_EQ(ProcessTableReader::currentFolder(self), QDir::currentPath());
}

} // namespace process_table_test
