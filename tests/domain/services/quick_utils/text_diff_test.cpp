#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "domain/services/quick_utils/text_diff.h"
#include "support/qt_printers.h"

namespace text_diff_test {

namespace {

using namespace TextDiff;

QString rowsText(const DiffResult &r) {
    QStringList out;
    for (const DiffRow &row : r.rows) out << QString(row.op) + row.line;
    return out.join(QLatin1Char('|'));
}

// Pairs of texts as line lists: B is A with some lines replaced, dropped or inserted.
std::pair<QStringList, QStringList> changedPair(QRandomGenerator &rng, int lines, int changes, int vocabulary) {
    QStringList a;
    for (int i = 0; i < lines; ++i) a << QStringLiteral("line %1").arg(rng.bounded(vocabulary));
    QStringList b = a;
    for (int c = 0; c < changes && !b.isEmpty(); ++c) {
        const int at = int(rng.bounded(b.size()));
        switch (rng.bounded(3)) {
        case 0: b[at] = QStringLiteral("changed %1").arg(c); break;
        case 1: b.removeAt(at); break;
        default: b.insert(at, QStringLiteral("new %1").arg(c)); break;
        }
    }
    return {a, b};
}

void expectRebuilds(const DiffResult &r, const QStringList &a, const QStringList &b) {
    QStringList ra, rb;
    int added = 0, removed = 0;
    for (const DiffRow &row : r.rows) {
        if (row.op != QLatin1Char('+')) ra << row.line;
        if (row.op != QLatin1Char('-')) rb << row.line;
        added += row.op == QLatin1Char('+');
        removed += row.op == QLatin1Char('-');
    }
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
    EXPECT_EQ(added, r.added);
    EXPECT_EQ(removed, r.removed);
}

// The numbers of added and removed lines GNU diff --minimal reports for the same files.
std::optional<std::pair<int, int>> gnuDiffCounts(const QStringList &a, const QStringList &b) {
    const QString diff = QStandardPaths::findExecutable(QStringLiteral("diff"));
    if (diff.isEmpty()) return std::nullopt;
    QTemporaryDir dir;
    auto write = [&](const char *name, const QStringList &lines) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    };
    write("a", a);
    write("b", b);
    QProcess p;
    p.start(diff, {QStringLiteral("--minimal"), dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))});
    if (!p.waitForFinished(60000)) return std::nullopt;
    int added = 0, removed = 0;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        added += line.startsWith("> ");
        removed += line.startsWith("< ");
    }
    return std::make_pair(added, removed);
}

} // namespace

TEST(TextDiff, SmallCases) {
    struct Case {
        const char *name;
        QString a, b, want;
    };
    const QList<Case> cases = {
        {"two empty texts", "", "", " "},
        {"a change in the middle", "a\nb\nc", "a\nx\nc", " a|-b|+x| c"},
        {"on a tie the removal first", "p\nq", "q\np", "-p| q|+p"},
        {"a line against an empty text", "a", "", "-a|+"},
        {"a final line feed", "a\nb\n", "a\nb", " a| b|-"},
        {"a carriage return counts", "a\r\nb", "a\nb", "-a\r|+a| b"},
    };
    for (const Case &c : cases) EXPECT_EQ(rowsText(diffTexts(c.a, c.b)), c.want) << c.name;
    EXPECT_EQ(splitLines(QString()), QStringList({""}));
}

// Both paths: the table below 64 MiB and Myers above it (forced by a tiny table budget and by
// size); rows rebuild both texts and the counts equal GNU diff's minimal ones.
TEST(TextDiff, BothPathsRebuildTheTextsWithMinimalCounts) {
    QRandomGenerator rng(104);
    struct Case {
        int lines, changes, vocabulary;
        qint64 tableBytes;
    };
    const QList<Case> cases = {
        {40, 10, 5, qint64(64) << 20},   {40, 10, 5, 16},         {300, 60, 20, qint64(64) << 20},
        {300, 60, 20, 16},              {800, 200, 800, 16},     {5000, 300, 100000, qint64(64) << 20},
    };
    for (const Case &c : cases) {
        for (int round = 0; round < 3; ++round) {
            const auto [a, b] = changedPair(rng, c.lines, c.changes, c.vocabulary);
            const DiffLimits limits{c.tableBytes, 20000};
            EXPECT_EQ(fitsTable(a.size(), b.size(), limits), c.tableBytes > 16 && c.lines < 4000);
            const DiffResult r = diffTexts(a.join(QLatin1Char('\n')), b.join(QLatin1Char('\n')), nullptr, limits);
            ASSERT_FALSE(r.tooDifferent);
            expectRebuilds(r, a, b);
            const auto gnu = gnuDiffCounts(a, b);
            if (!gnu) GTEST_SKIP() << "GNU diff is not installed";
            EXPECT_EQ(r.added + r.removed, gnu->first + gnu->second) << c.lines << " lines, budget " << c.tableBytes;
            EXPECT_EQ(r.added - r.removed, gnu->first - gnu->second);
        }
    }
}

TEST(TextDiff, MyersListsRemovalsBeforeAdditionsInEachChange) {
    const DiffResult r = diffTexts(QStringLiteral("k\na\nb\nk2"), QStringLiteral("k\nx\ny\nk2"), nullptr, {16, 100});
    EXPECT_EQ(rowsText(r), " k|-a|-b|+x|+y| k2");
}

TEST(TextDiff, LargeTextsFinishAndTooDifferentStops) {
    QRandomGenerator rng(50000);
    const auto [a, b] = changedPair(rng, 50000, 300, 1 << 30);
    const DiffResult r = diffTexts(a.join(QLatin1Char('\n')), b.join(QLatin1Char('\n')));
    ASSERT_FALSE(r.tooDifferent);
    expectRebuilds(r, a, b);

    QStringList x, y;
    for (int i = 0; i < 15000; ++i) {
        x << QStringLiteral("x%1").arg(i);
        y << QStringLiteral("y%1").arg(i);
    }
    const DiffResult far = diffTexts(x.join(QLatin1Char('\n')), y.join(QLatin1Char('\n')));
    EXPECT_TRUE(far.tooDifferent);
    EXPECT_TRUE(far.rows.isEmpty());

    // Everything removed: the distance is known without a search.
    EXPECT_TRUE(diffTexts(x.join(QLatin1Char('\n')), QString(), nullptr, {16, 100}).tooDifferent);
}

TEST(TextDiff, ACancelStopsBothPaths) {
    const std::atomic_bool cancel{true};
    for (const qint64 budget : {qint64(64) << 20, qint64(16)}) {
        const DiffResult r = diffTexts(QStringLiteral("a\nb\nc"), QStringLiteral("x\nb\ny"), &cancel, {budget, 20000});
        EXPECT_TRUE(r.cancelled);
        EXPECT_TRUE(r.rows.isEmpty());
    }
}

} // namespace text_diff_test
