// The restore's reading side: the splitter fed line by line as the restore feeds it, the
// dollar tag, the row-count marker, and the line source over plain, compressed, corrupt and
// malformed files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/utils/app_exception.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/sql_restore_reader.h"
#include "support/qt_printers.h"

namespace sql_restore_reader_test {

using sql_restore::RestoreLineSource;
using sql_restore::SqlStreamSplitter;

// Feeds the text one line (plus LF) at a time, lines cut as the line source cuts them.
QStringList splitLines(const QString &text, bool hash) {
    SqlStreamSplitter s(hash);
    QStringList out;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString &line : lines) out << s.add(QString(line + u'\n'));
    out << s.flush();
    return out;
}

struct SplitCase {
    const char *name;
    QString text;
    QStringList mysql;    // with "#" comments
    QStringList postgres; // without
};

TEST(SqlStreamSplitter, CutsTheRestoreLinesByTheRules) {
    const QString bom = QString(QChar(0xFEFF));
    const QString sixty(60, u'a');
    const QList<SplitCase> cases = {
        {"byte-order mark", bom + "SELECT 1;", {"SELECT 1"}, {"SELECT 1"}},
        {"no final delimiter", "SELECT 1;\nSELECT 2", {"SELECT 1", "SELECT 2"}, {"SELECT 1", "SELECT 2"}},
        {"three on a line", "A;B;C;", {"A", "B", "C"}, {"A", "B", "C"}},
        {"two delimiters in a row", "A;;B;", {"A", "B"}, {"A", "B"}},
        {"lines joined with LF", "SELECT\r\n1,\r2;", {"SELECT\n1,\n2"}, {"SELECT\n1,\n2"}},
        {"CR LF and CR inside quotes", "INSERT 'a\r\nb\rc';", {"INSERT 'a\nb\nc'"}, {"INSERT 'a\nb\nc'"}},
        {"semicolon in a line comment", "A -- x;y\n;", {"A"}, {"A"}},
        {"two hyphens without blank", "A --x;\nB;", {"A \nB"}, {"A \nB"}},
        {"semicolon in a block comment", "A/* x; */B;", {"AB"}, {"AB"}},
        {"semicolon in quotes", "A ';' \";\" `;`;", {"A ';' \";\" `;`"}, {"A ';' \";\" `;`"}},
        {"doubling and backslash in single quotes", "A 'x''y;\\';z';", {"A 'x''y;\\';z'"}, {"A 'x''y;\\';z'"}},
        {"doubling and backslash in double quotes", "A \"x\"\"y;\\\";z\";", {"A \"x\"\"y;\\\";z\""}, {"A \"x\"\"y;\\\";z\""}},
        {"backquotes know no escapes", "A `x\\`;B;", {"A `x\\`", "B"}, {"A `x\\`", "B"}},
        {"dollar body", "CREATE FUNCTION f() AS $b$ x; y; $b$;", {"CREATE FUNCTION f() AS $b$ x; y; $b$"},
         {"CREATE FUNCTION f() AS $b$ x; y; $b$"}},
        {"dollar body over lines", "DO $$\nBEGIN x; END\n$$;", {"DO $$\nBEGIN x; END\n$$"}, {"DO $$\nBEGIN x; END\n$$"}},
        {"positional parameter", "SELECT $1;SELECT 2;", {"SELECT $1", "SELECT 2"}, {"SELECT $1", "SELECT 2"}},
        {"mismatched closing tag", "A $a$ x; $b$ y; $a$;", {"A $a$ x; $b$ y; $a$"}, {"A $a$ x; $b$ y; $a$"}},
        {"60 identifier characters are no tag", "A $" + sixty + "$;B;", {"A $" + sixty + "$", "B"}, {"A $" + sixty + "$", "B"}},
        {"DELIMITER switches", "DELIMITER //\nCREATE TRIGGER t BEGIN x; y; END//\nDELIMITER ;\nA;",
         {"CREATE TRIGGER t BEGIN x; y; END", "A"}, {"CREATE TRIGGER t BEGIN x; y; END", "A"}},
        {"delimiter in lower case", "delimiter //\nA; B//\n", {"A; B"}, {"A; B"}},
        // Two dollar signs open an empty dollar tag before any delimiter test.
        {"$$ is a tag, never a delimiter", "DELIMITER $$\nA$$;B;", {"A$$;B;"}, {"A$$;B;"}},
        {"DELIMITER mid-statement is text", "SELECT\nDELIMITER x;", {"SELECT\nDELIMITER x"}, {"SELECT\nDELIMITER x"}},
        {"DELIMITER with nothing after it", "DELIMITER\nA;", {"A"}, {"A"}},
        {"executable comment kept", "/*!40101 SET x=1 */;", {"/*!40101 SET x=1 */"}, {"/*!40101 SET x=1 */"}},
        {"hash and blank", "SELECT a # b;\nC;", {"SELECT a \nC"}, {"SELECT a # b", "C"}},
        {"hash and tab", "SELECT a #\tb;\nC;", {"SELECT a \nC"}, {"SELECT a #\tb", "C"}},
        {"hash at the line's end", "SELECT a #\n;", {"SELECT a"}, {"SELECT a #"}},
        {"hash and a letter is text", "SELECT a #b;", {"SELECT a #b"}, {"SELECT a #b"}},
        {"marker line dropped", "-- Wrenfold rows: t = 3\nINSERT 1;", {"INSERT 1"}, {"INSERT 1"}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitLines(c.text, true), c.mysql);
        EXPECT_EQ(splitLines(c.text, false), c.postgres);
    }
}

TEST(SqlStreamSplitter, NothingLooksAcrossChunksAndFlushKeepsTheState) {
    // "-" at one chunk's end and "-" at the next's start are two characters, not a comment.
    SqlStreamSplitter s;
    EXPECT_TRUE(s.add(QStringLiteral("SELECT 1 -")).isEmpty());
    EXPECT_EQ(s.add(QStringLiteral("- 2;")), QStringList{"SELECT 1 -- 2"});
    // The bom is only looked for in the first chunk.
    EXPECT_EQ(s.add(QString(QChar(0xFEFF)) + "A;"), QStringList{QString(QChar(0xFEFF)) + "A"});
    // flush empties the buffer but keeps a changed delimiter.
    EXPECT_TRUE(s.add(QStringLiteral("DELIMITER //\n")).isEmpty());
    EXPECT_TRUE(s.add(QStringLiteral("B;")).isEmpty());
    EXPECT_EQ(s.flush(), QStringList{"B;"});
    EXPECT_TRUE(s.flush().isEmpty());
    EXPECT_EQ(s.delimiter(), "//");
}

TEST(SqlStreamSplitter, DollarTags) {
    struct Case {
        QString text;
        qsizetype at;
        std::optional<QString> tag;
    };
    const QString max = "$" + QString(59, u'x') + "$";
    const QList<Case> cases = {
        {"$$", 0, "$$"},         {"x$a_1$y", 1, "$a_1$"}, {"$9$", 0, "$9$"},     {"$1 ", 0, std::nullopt},
        {"$a-b$", 0, std::nullopt}, {"$abc", 0, std::nullopt}, {max, 0, max}, {"$" + QString(60, u'x') + "$", 0, std::nullopt},
        {"a", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SqlStreamSplitter::_matchDollarTag(c.text, c.at), c.tag);
    }
}

TEST(RowCountMarker, MatchesTheNativeMarkerLine) {
    const auto &re = sql_restore::rowCountMarker();
    const auto m = re.match(native_backup::recordsLines("order items", 42).at(2));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), "order items");
    EXPECT_EQ(m.captured(2), "42");
    EXPECT_TRUE(re.match("--Wrenfold rows:t=1").hasMatch());
    EXPECT_FALSE(re.match("-- Wrenfold rows: t = x").hasMatch());
    EXPECT_FALSE(re.match(" -- Wrenfold rows: t = 1").hasMatch());
}

// --- the line source ---

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QStringList readAll(const QString &path, qint64 chunk) {
    RestoreLineSource source(path, chunk);
    source.open();
    QStringList out;
    QString line;
    while (source.next(line)) out << line;
    EXPECT_EQ(source.bytesRead(), source.fileSize());
    return out;
}

TEST(RestoreLineSource, CutsLinesAtEveryTerminatorInPlainAndCompressedFiles) {
    QTemporaryDir dir;
    const QByteArray text = QStringLiteral("a\r\nb\rc\n\nd — é\re").toUtf8();
    const QString plain = writeFile(dir, "x.sql", text);
    ASSERT_TRUE(native_backup::gzipFile(plain, dir.filePath("x.sql.gz")).isEmpty());
    const QStringList want = {"a", "b", "c", "", "d — é", "e"};
    // Small chunks cut CR LF pairs and characters apart.
    for (qint64 chunk : {1, 2, 3, 1 << 16}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(readAll(plain, chunk), want);
        EXPECT_EQ(readAll(dir.filePath("x.sql.gz"), chunk), want);
    }
    EXPECT_TRUE(readAll(writeFile(dir, "empty.sql", {}), 16).isEmpty());
}

TEST(RestoreLineSource, FailsOnMissingFilesCorruptStreamsAndMalformedText) {
    QTemporaryDir dir;
    QFile::copy(writeFile(dir, "ok.sql", QByteArray(5000, 'a')), dir.filePath("ok.sql"));
    ASSERT_TRUE(native_backup::gzipFile(dir.filePath("ok.sql"), dir.filePath("ok.sql.gz")).isEmpty());
    QFile gz(dir.filePath("ok.sql.gz"));
    ASSERT_TRUE(gz.open(QIODevice::ReadOnly));
    const QByteArray good = gz.readAll();
    QByteArray corrupt = good;
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
    const QList<std::pair<const char *, QString>> bad = {
        {"missing", dir.filePath("none.sql")},
        {"corrupt gzip", writeFile(dir, "bad.sql.gz", corrupt)},
        {"cut gzip", writeFile(dir, "cut.sql.gz", good.left(good.size() - 10))},
        {"not gzip at all", writeFile(dir, "text.sql.gz", "SELECT 1;")},
        {"stray continuation byte", writeFile(dir, "bad1.sql", "SELECT '\x80';")},
        {"overlong form", writeFile(dir, "bad2.sql", "SELECT '\xC0\xAF';")},
        {"cut character at the end", writeFile(dir, "bad3.sql", "SELECT '\xE2\x82")},
    };
    for (const auto &[name, path] : bad) {
        SCOPED_TRACE(name);
        EXPECT_THROW(readAll(path, 7), AppException);
    }
}

} // namespace sql_restore_reader_test
