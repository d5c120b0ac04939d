#include <gtest/gtest.h>

#include <random>

#include "domain/services/db/sql/sql_formatter_service.h"

namespace sql_formatter_service_test {

namespace {

using D = SqlDialect;

struct SplitCase {
    const char *what;
    QString text;
    D dialect;
    QStringList expected;
};

QStringList texts(const QList<QByteArrayView> &views) {
    QStringList out;
    for (const QByteArrayView v : views) out << QString::fromUtf8(v);
    return out;
}

// The script's pieces out of its UTF-8 bytes, fed in two parts cut at byte `cut` (inside a
// character too), as "sql:" / "row:" lines with a "*" where a DELIMITER's terminator ended it.
QStringList utf8Pieces(const QByteArray &bytes, SqlDialect dialect, qsizetype cut) {
    SqlScriptStream stream(dialect);
    QStringList out;
    auto take = [&](const QList<SqlScriptView> &views) {
        for (const SqlScriptView &v : views)
            out << (v.copyRow ? "row:" : "sql:") + v.toString() + (v.customDelimiter ? "*" : "");
    };
    take(stream.feedUtf8(QByteArrayView(bytes).first(cut)));
    take(stream.feedUtf8(QByteArrayView(bytes).sliced(cut)));
    take(stream.finishUtf8());
    return out;
}

QStringList textPieces(const QString &text, SqlDialect dialect) {
    SqlScriptStream stream(dialect);
    QStringList out;
    QList<SqlScriptPiece> pieces = stream.feedPieces(text);
    pieces += stream.finishPieces();
    for (const SqlScriptPiece &p : pieces) out << (p.copyRow ? "row:" : "sql:") + p.text + (p.customDelimiter ? "*" : "");
    return out;
}

// Each case through the text and through its UTF-8 bytes (as views into them).
void expectSplits(const std::vector<SplitCase> &cases, QStringList (*split)(const QString &, SqlDialect)) {
    for (const auto &c : cases) {
        EXPECT_EQ(split(c.text, c.dialect), c.expected) << c.what;
        const QByteArray bytes = c.text.toUtf8();
        if (split == &SqlFormatterService::splitStatements) {
            EXPECT_EQ(texts(SqlFormatterService::splitStatementsUtf8(bytes, c.dialect)), c.expected) << c.what << " (UTF-8)";
        } else {
            QStringList statements;
            for (const QString &p : utf8Pieces(bytes, c.dialect, bytes.size()))
                if (p.startsWith("sql:")) statements << p.mid(4).chopped(p.endsWith('*') ? 1 : 0);
            EXPECT_EQ(statements, c.expected) << c.what << " (UTF-8)";
        }
    }
}

TEST(SqlSplitter, CutsAtSemicolonsOutsideQuotesAndComments) {
    expectSplits(
        {
            {"two statements", "SELECT 1; SELECT 2;", D::generic, {"SELECT 1", "SELECT 2"}},
            {"single quotes", "SELECT 'a;b'; SELECT 2", D::generic, {"SELECT 'a;b'", "SELECT 2"}},
            {"double quotes", "SELECT \"a;b\" FROM t; SELECT 2", D::generic, {"SELECT \"a;b\" FROM t", "SELECT 2"}},
            {"backticks", "SELECT `a;b` FROM t; SELECT 2", D::mySql, {"SELECT `a;b` FROM t", "SELECT 2"}},
            {"doubled quote", "SELECT 'it''s;x'; SELECT 2", D::generic, {"SELECT 'it''s;x'", "SELECT 2"}},
            {"backslash-escaped quote", "SELECT 'a\\';b'; SELECT 2", D::mySql, {"SELECT 'a\\';b'", "SELECT 2"}},
            {"escaped backslash closes", "SELECT 'a\\\\'; SELECT 2", D::mySql, {"SELECT 'a\\\\'", "SELECT 2"}},
            {"backslash is plain in backticks", "SELECT `a\\`; SELECT 2", D::mySql, {"SELECT `a\\`", "SELECT 2"}},
            {"unclosed quote runs to the end", "SELECT 'abc; SELECT 2", D::generic, {"SELECT 'abc; SELECT 2"}},
            {"block comment inside", "SELECT /* ; */ 1; SELECT 2", D::generic, {"SELECT /* ; */ 1", "SELECT 2"}},
            {"leading line comment ending in ;", "-- first;\nSELECT 1", D::generic, {"-- first;\nSELECT 1"}},
            {"trailing line comment dropped", "SELECT 1; -- done", D::generic, {"SELECT 1"}},
            {"unclosed block comment", "SELECT 5 /* open; comment", D::generic, {"SELECT 5 /* open; comment"}},
            {"comments kept inside",
             "-- lead\nSELECT 1 -- tail;\n, 2; SELECT 3",
             D::generic,
             {"-- lead\nSELECT 1 -- tail;\n, 2", "SELECT 3"}},
            {"a '/*' in a line comment hides nothing",
             "-- see /* here\nSELECT '*/'",
             D::generic,
             {"-- see /* here\nSELECT '*/'"}},
            {"CRLF and blanks trimmed", "  SELECT 1 ;\r\n\tSELECT 2\r\n", D::generic, {"SELECT 1", "SELECT 2"}},
            {"empty pieces skipped", ";;SELECT 1;;", D::generic, {"SELECT 1"}},
            {"empty text", "", D::generic, {}},
            {"white space only", " \n\t ", D::generic, {}},
            {"comments only", "-- a;\n/* b; */ # c;\n;", D::generic, {}},
        },
        &SqlFormatterService::splitStatements);
}

TEST(SqlSplitter, FollowsTheDialect) {
    const QString pgFunction = "CREATE FUNCTION f() RETURNS int AS $$ BEGIN PERFORM 1; RETURN 1; END; $$ LANGUAGE plpgsql";
    const QString pgTagged = "DO $body$ BEGIN RAISE NOTICE '$$;'; END $body$";
    expectSplits(
        {
            {"hash comment in MySQL", "SELECT 1 # no;split\n; SELECT 2", D::mySql, {"SELECT 1 # no;split", "SELECT 2"}},
            {"hash comment by default", "SELECT 1 # no;split\n; SELECT 2", D::generic, {"SELECT 1 # no;split", "SELECT 2"}},
            {"hash is an operator in PostgreSQL", "SELECT 5 # 3; SELECT 2", D::postgreSql, {"SELECT 5 # 3", "SELECT 2"}},
            {"hash is no comment in SQLite", "SELECT 1 #x; SELECT 2", D::sqlite, {"SELECT 1 #x", "SELECT 2"}},
            {"dollar body", pgFunction + "; SELECT f();", D::postgreSql, {pgFunction, "SELECT f()"}},
            {"dollar body by default", pgFunction + "; SELECT f();", D::generic, {pgFunction, "SELECT f()"}},
            {"tagged dollar body holds $$", pgTagged + ";SELECT 2", D::postgreSql, {pgTagged, "SELECT 2"}},
            {"unclosed dollar body", "SELECT $$a; SELECT 2", D::postgreSql, {"SELECT $$a; SELECT 2"}},
            {"positional parameters", "SELECT $1; SELECT $2", D::postgreSql, {"SELECT $1", "SELECT $2"}},
            {"dollar inside a name", "SELECT a$$b; SELECT 2$$", D::postgreSql, {"SELECT a$$b", "SELECT 2$$"}},
            {"no dollar quoting in MySQL", "SELECT $$a;b$$", D::mySql, {"SELECT $$a", "b$$"}},
            {"backslash is plain in PostgreSQL strings", "SELECT 'C:\\'; SELECT 2", D::postgreSql, {"SELECT 'C:\\'", "SELECT 2"}},
            {"backslash escapes in E strings", "SELECT E'it\\'s;'; SELECT 2", D::postgreSql, {"SELECT E'it\\'s;'", "SELECT 2"}},
            {"a name ending in E is no E string", "SELECT TYPE'a\\'; SELECT 2", D::postgreSql, {"SELECT TYPE'a\\'", "SELECT 2"}},
            {"backslash is plain in PostgreSQL names", "SELECT \"a\\\"; SELECT 2", D::postgreSql, {"SELECT \"a\\\"", "SELECT 2"}},
            {"backslash is plain in SQLite", "SELECT 'C:\\'; SELECT 2", D::sqlite, {"SELECT 'C:\\'", "SELECT 2"}},
            {"backslash escapes by default", "SELECT 'C:\\'; SELECT 2", D::generic, {"SELECT 'C:\\'; SELECT 2"}},
            {"executable comments are statements in MySQL",
             "/*!40101 SET NAMES utf8 */;\n/*M!100100 SET x=1 */;\n/* plain */;\nSELECT 1",
             D::mySql,
             {"/*!40101 SET NAMES utf8 */", "/*M!100100 SET x=1 */", "SELECT 1"}},
            {"SQLite trigger bodies",
             "create temp trigger t after insert on x begin update y set a = 1; delete from z; end;"
             "SELECT 'end;'; -- c\nCREATE TRIGGER u BEFORE DELETE ON x BEGIN SELECT 1; END ; SELECT 2",
             D::sqlite,
             {"create temp trigger t after insert on x begin update y set a = 1; delete from z; end", "SELECT 'end;'",
              "-- c\nCREATE TRIGGER u BEFORE DELETE ON x BEGIN SELECT 1; END", "SELECT 2"}},
            {"CASE ... END inside a SQLite trigger body",
             "CREATE TRIGGER t AFTER INSERT ON x BEGIN UPDATE y SET a = CASE WHEN new.b THEN 1 ELSE 2 END;\n"
             "SELECT case new.c when 1 then 'END;' end; INSERT INTO z VALUES (1); END; SELECT 4",
             D::sqlite,
             {"CREATE TRIGGER t AFTER INSERT ON x BEGIN UPDATE y SET a = CASE WHEN new.b THEN 1 ELSE 2 END;\n"
              "SELECT case new.c when 1 then 'END;' end; INSERT INTO z VALUES (1); END",
              "SELECT 4"}},
            {"CASE words in quotes, names and comments pair with nothing",
             "CREATE TRIGGER t WHEN CASE 1 WHEN 1 THEN 1 END BEGIN SELECT 'case', [case], \"case\", showcase /* case */; END;"
             " SELECT 5",
             D::sqlite,
             {"CREATE TRIGGER t WHEN CASE 1 WHEN 1 THEN 1 END BEGIN SELECT 'case', [case], \"case\", showcase /* case */; END",
              "SELECT 5"}},
            {"a name ending in end is no END",
             "CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT legend; END; SELECT 3",
             D::sqlite,
             {"CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT legend; END", "SELECT 3"}},
            {"executable comments are comments elsewhere", "/*!40101 SET NAMES utf8 */;\nSELECT 1", D::generic, {"SELECT 1"}},
            {"brackets quote names in SQLite",
             "SELECT [a;b] FROM [t;1]; SELECT 2",
             D::sqlite,
             {"SELECT [a;b] FROM [t;1]", "SELECT 2"}},
            {"a doubled ] stays inside the name", "SELECT [a]];b]; SELECT 2", D::sqlite, {"SELECT [a]];b]", "SELECT 2"}},
            {"quotes inside brackets are plain", "SELECT [it's;x]; SELECT 2", D::sqlite, {"SELECT [it's;x]", "SELECT 2"}},
            {"brackets in a string", "SELECT '[x;'; SELECT 2", D::sqlite, {"SELECT '[x;'", "SELECT 2"}},
            {"unclosed bracket runs to the end", "SELECT [a; SELECT 2", D::sqlite, {"SELECT [a; SELECT 2"}},
            {"brackets quote by default (MSSQL)", "SELECT [a;b]; SELECT 2", D::generic, {"SELECT [a;b]", "SELECT 2"}},
            {"brackets are plain in MySQL",
             "SELECT JSON_EXTRACT(j, '$[0]'), a[1; SELECT 2",
             D::mySql,
             {"SELECT JSON_EXTRACT(j, '$[0]'), a[1", "SELECT 2"}},
            {"array subscripts in PostgreSQL",
             "SELECT (ARRAY[1,2])[1; SELECT 2",
             D::postgreSql,
             {"SELECT (ARRAY[1,2])[1", "SELECT 2"}},
        },
        &SqlFormatterService::splitStatements);
}

TEST(SqlSplitter, ScriptsHonourDelimiterLines) {
    const QString trigger = "CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.a = 1; SET NEW.b = ';'; END";
    const QString proc = "CREATE PROCEDURE p() BEGIN SELECT 1; END";
    expectSplits(
        {
            {"trigger body", "DELIMITER $$\n" + trigger + "$$\nDELIMITER ;\nSELECT 1;", D::mySql, {trigger, "SELECT 1"}},
            {"lower case, blank before terminator",
             "delimiter //\n" + proc + " //\n  delimiter ;\nCALL p();",
             D::mySql,
             {proc, "CALL p()"}},
            {"after a comment, doubled semicolons",
             "-- dump\nDELIMITER ;;\nSELECT 1;;\nSELECT 2;;\n",
             D::mySql,
             {"SELECT 1", "SELECT 2"}},
            {"quoted delimiter", "DELIMITER '||'\nSELECT 1; SELECT 2||SELECT 3", D::mySql, {"SELECT 1; SELECT 2", "SELECT 3"}},
            {"last statement without terminator", "DELIMITER //\n" + proc, D::mySql, {proc}},
            {"beats dollar quoting by default",
             "DELIMITER $$\n" + proc + "$$\nDELIMITER ;\nSELECT 2;",
             D::generic,
             {proc, "SELECT 2"}},
            {"not a command inside a string",
             "SELECT 'x\nDELIMITER $$\n'; SELECT 2",
             D::mySql,
             {"SELECT 'x\nDELIMITER $$\n'", "SELECT 2"}},
            {"not a command inside a statement",
             "SELECT 1\nDELIMITER $$\n;SELECT 2",
             D::mySql,
             {"SELECT 1\nDELIMITER $$", "SELECT 2"}},
            {"bare DELIMITER word is text", "DELIMITER\n;SELECT 2", D::mySql, {"DELIMITER", "SELECT 2"}},
            {"byte-order mark", QString(QChar(0xFEFF)) + "SELECT 1;", D::mySql, {"SELECT 1"}},
            {"no DELIMITER in SQLite", "DELIMITER //\nSELECT 1;", D::sqlite, {"DELIMITER //\nSELECT 1"}},
        },
        &SqlFormatterService::splitScript);
    // The editor's splitter leaves DELIMITER lines to the server.
    EXPECT_EQ(SqlFormatterService::splitStatements("DELIMITER //\nSELECT 1//", D::mySql),
              QStringList{"DELIMITER //\nSELECT 1//"});
}

// Cutting a script into pieces at any point, or into single characters, must not change
// where its statements end: quotes, comments, dollar bodies and DELIMITER lines may all be
// split between two pieces.
TEST(SqlSplitter, StreamedScriptsSplitAsTheWholeText) {
    const struct {
        const char *what;
        QString text;
        D dialect;
    } scripts[] = {
        {"mysql dump with routines",
         QString(QChar(0xFEFF)) +
             "-- header; comment\n/*!40101 SET NAMES utf8 */;\nINSERT INTO `t` VALUES ('a;\\'b', \"x;\");\n"
             "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 1; END ;;\nDELIMITER ;\n/* block ; */ SELECT 2;\n"
             "delimiter //\nSELECT 3 //\nSELECT 4",
         D::mySql},
        {"delimiter on the first line", "DELIMITER $$\nSELECT 1; SELECT 2$$\nDELIMITER ;\nSELECT 3;", D::mySql},
        {"postgres dollar bodies",
         "CREATE FUNCTION f() RETURNS int AS $fn$ BEGIN RETURN 1; END $fn$ LANGUAGE plpgsql;\n"
         "SELECT 'C:\\'; SELECT E'it\\'s;'; DO $$ BEGIN PERFORM 1; END $$;\n-- tail",
         D::postgreSql},
        {"pg_dump with psql lines and COPY data",
         "\\restrict abc\nSET x = 1;\n-- Data\nCOPY public.t (a, b) FROM stdin;\n1\tx;y\n2\t\\N\r\n\\.\nSELECT 1;\n"
         "COPY u FROM stdin;\n\\.\n\\unrestrict abc\n",
         D::postgreSql},
        {"sqlite",
         "INSERT INTO \"t\" VALUES ('O''Reilly;'); -- c;\nSELECT 2;\n"
         "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1; END;\n"
         "CREATE TABLE [a;b] ([c]]d;] TEXT); INSERT INTO [a;b] VALUES ('[');",
         D::sqlite},
        {"a form feed before a DELIMITER line", ";\n\fDELIMITER ;\nSELECT 1;", D::generic},
    };
    for (const auto &s : scripts) {
        const QStringList whole = SqlFormatterService::splitScript(s.text, s.dialect);
        ASSERT_FALSE(whole.isEmpty()) << s.what;
        for (qsizetype cut = 0; cut <= s.text.size(); ++cut) {
            SqlScriptStream stream(s.dialect);
            QStringList got = stream.feed(QStringView(s.text).left(cut));
            got += stream.feed(QStringView(s.text).mid(cut));
            got += stream.finish();
            ASSERT_EQ(got, whole) << s.what << ", cut at " << cut;
        }
        SqlScriptStream chars(s.dialect);
        QStringList got;
        for (qsizetype i = 0; i < s.text.size(); ++i) got += chars.feed(QStringView(s.text).mid(i, 1));
        got += chars.finish();
        EXPECT_EQ(got, whole) << s.what << ", one character at a time";
        const QByteArray bytes = s.text.toUtf8();
        const QStringList pieces = textPieces(s.text, s.dialect);
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
            ASSERT_EQ(utf8Pieces(bytes, s.dialect, cut), pieces) << s.what << ", UTF-8 cut at " << cut;
        SqlScriptStream byteByByte(s.dialect);
        QStringList fromBytes;
        auto take = [&](const QList<SqlScriptView> &views) {
            for (const SqlScriptView &v : views)
                fromBytes << (v.copyRow ? "row:" : "sql:") + v.toString() + (v.customDelimiter ? "*" : "");
        };
        for (qsizetype i = 0; i < bytes.size(); ++i) take(byteByByte.feedUtf8(QByteArrayView(bytes).sliced(i, 1)));
        take(byteByByte.finishUtf8());
        EXPECT_EQ(fromBytes, pieces) << s.what << ", one byte at a time";
    }
}

// The UTF-8 walk and the text walk, each passing over quoted data 64 bytes at a time, must cut
// where a walk that looks at every quote and terminator cuts. Scripts made at random from what
// decides where a statement ends (each kind of quote with escapes and doubled quotes, comments,
// executable comments, dollar bodies, brackets, E strings, DELIMITER and psql lines, COPY data,
// trigger bodies, letters and spaces outside ASCII) and runs of plain text and quoted text long
// enough that quotes, backslash runs and comments cross the 64-byte windows.
TEST(SqlSplitter, Utf8CutsWhereTheTextCuts) {
    auto reference = [](auto split) {
        SqlFormatterService::setQuotePassesForTesting(false);
        auto out = split();
        SqlFormatterService::setQuotePassesForTesting(true);
        return out;
    };
    const QStringList parts = {
        "'", "\\", "\\\\", "''", "\\'", "\"", "`", ";", ";", ";", "\n", " ", "\t", "--", "/*", "*/", "/*!40101 ", "#", "$$",
        "$f$", "a$", "[", "]", "]]", "E'", "e'", "TYPE'", "-", "/", "*", "x", "1", "é", "Grüße", QString(QChar(0xA0)),
        QString(QChar(0x3000)), QString(QChar(0xFEFF)), "😀", "\nDELIMITER //\n", "\nDELIMITER ;\n", "\ndelimiter $$\n", "//",
        "\n\\restrict x\n", "\nCOPY t FROM stdin;\n", "1\tx\n", "\n\\.\n", "CREATE TRIGGER t BEGIN ", " END", "end", "copy",
        "INSERT INTO t VALUES (", "),(", QString(70, 'a'), "'" + QString(70, 'q') + "'", QString(63, ' '), "'a;b\\'c'",
    };
    const SqlDialect dialects[] = {D::generic, D::mySql, D::postgreSql, D::sqlite};
    // Each probe at every place of a window, after a statement's SQL began.
    const QStringList probes = {"-- c;\n", "/* ; */", "/*!1 x */", "#;\n", "\\';", "'a\\\\';", "'\\\\\\';'", "E'\\';'",
                                "$$;$$", "$t$;$t$", "[;]", "\";\"", "`;`", "'';'", "é;", "'😀;'"};
    for (const QString &probe : probes) {
        for (int pad = 0; pad < 140; ++pad) {
            const QString text = "SELECT 'x'" + QString(pad, ' ') + probe + "; SELECT 2;";
            const QByteArray bytes = text.toUtf8();
            for (const SqlDialect d : dialects) {
                const QStringList want = reference([&] { return SqlFormatterService::splitStatements(text, d); });
                ASSERT_EQ(SqlFormatterService::splitStatements(text, d), want) << text.toStdString() << " in dialect " << int(d);
                ASSERT_EQ(texts(SqlFormatterService::splitStatementsUtf8(bytes, d)), want)
                    << text.toStdString() << " in dialect " << int(d);
            }
        }
    }
    std::mt19937 rng(65);
    for (int round = 0; round < 1500; ++round) {
        QString text;
        const int length = 5 + int(rng() % 60);
        for (int k = 0; k < length; ++k) text += parts[rng() % parts.size()];
        const QByteArray bytes = text.toUtf8();
        const qsizetype cut = qsizetype(rng() % (bytes.size() + 1));
        for (const SqlDialect d : dialects) {
            const QStringList want = reference([&] { return SqlFormatterService::splitStatements(text, d); });
            ASSERT_EQ(SqlFormatterService::splitStatements(text, d), want) << text.toStdString() << " in dialect " << int(d);
            ASSERT_EQ(texts(SqlFormatterService::splitStatementsUtf8(bytes, d)), want)
                << text.toStdString() << " in dialect " << int(d);
            const QStringList wantPieces = reference([&] { return textPieces(text, d); });
            ASSERT_EQ(textPieces(text, d), wantPieces) << text.toStdString() << " in dialect " << int(d);
            ASSERT_EQ(utf8Pieces(bytes, d, cut), wantPieces)
                << text.toStdString() << " in dialect " << int(d) << ", cut at " << cut;
        }
    }
}

TEST(SqlSplitter, PsqlScriptsHandOverMetaCommandsAndCopyData) {
    const QString dump = "\\restrict abc\nSET x = 1;\n-- Data\nCOPY public.t (a, b) FROM stdin;\n1\tx;y\n2\t\\N\r\n\\.\n"
                         "SELECT 1;\nCOPY u FROM stdin;\n\\.\n  \\unrestrict abc\nSELECT '\n\\x';\n";
    auto show = [](const QList<SqlScriptPiece> &pieces) {
        QStringList out;
        for (const auto &p : pieces) out << (p.copyRow ? "row:" : "sql:") + p.text;
        return out;
    };
    const QStringList expected = {"sql:\\restrict abc",
                                  "sql:SET x = 1",
                                  "sql:-- Data\nCOPY public.t (a, b) FROM stdin",
                                  "row:1\tx;y",
                                  "row:2\t\\N",
                                  "sql:SELECT 1",
                                  "sql:COPY u FROM stdin",
                                  "sql:\\unrestrict abc",
                                  "sql:SELECT '\n\\x'"};
    for (qsizetype cut = 0; cut <= dump.size(); ++cut) {
        SqlScriptStream stream(D::postgreSql);
        QList<SqlScriptPiece> got = stream.feedPieces(QStringView(dump).left(cut));
        got += stream.feedPieces(QStringView(dump).mid(cut));
        got += stream.finishPieces();
        ASSERT_EQ(show(got), expected) << "cut at " << cut;
    }
    // The editor's splitter knows none of it; MySQL scripts keep a leading backslash as text.
    EXPECT_EQ(SqlFormatterService::splitStatements("\\x\nSELECT 1;", D::postgreSql), QStringList{"\\x\nSELECT 1"});
    EXPECT_EQ(SqlFormatterService::splitScript("\\x\nSELECT 1;", D::mySql), QStringList{"\\x\nSELECT 1"});
}

TEST(SqlSplitter, StreamKeepsOnlyTheUnfinishedStatement) {
    SqlScriptStream stream(D::mySql);
    QString piece;
    for (int i = 0; i < 1000; ++i) piece += QStringLiteral("INSERT INTO t VALUES (%1, 'x;y');\n").arg(i);
    qsizetype count = 0;
    for (int round = 0; round < 20; ++round) {
        count += stream.feed(piece).size();
        EXPECT_LT(stream.pendingSize(), 64) << "round " << round;
    }
    count += stream.feed(QStringLiteral("SELECT 'open")).size();
    EXPECT_EQ(stream.pendingSize(), 13);
    count += stream.finish().size();
    EXPECT_EQ(count, 20 * 1000 + 1);
}

TEST(SqlSplitter, PicksTheDialectOfAnEngine) {
    EXPECT_EQ(sqlDialectForEngine("MySQL"), D::mySql);
    EXPECT_EQ(sqlDialectForEngine("MariaDB"), D::mySql);
    EXPECT_EQ(sqlDialectForEngine("PostgreSQL"), D::postgreSql);
    EXPECT_EQ(sqlDialectForEngine("CockroachDB"), D::postgreSql);
    EXPECT_EQ(sqlDialectForEngine("Supabase"), D::postgreSql);
    EXPECT_EQ(sqlDialectForEngine("SQLite"), D::sqlite);
    EXPECT_EQ(sqlDialectForEngine("MSSQL"), D::generic);
}

TEST(SqlFormatter, LaysClausesOutOverLines) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"select a, b from t where x = 1 and y = 2", "SELECT a,\n  b\nFROM t\nWHERE x = 1\n  AND y = 2"},
        {"update t set a = 1, b = 2 where id = 3", "UPDATE t\nSET a = 1,\n  b = 2\nWHERE id = 3"},
        {"select * from a left join b on a.id = b.id order by a.id",
         "SELECT *\nFROM a\nLEFT JOIN b\nON a.id = b.id\nORDER BY a.id"},
        {"select * from a left outer join b on x", "SELECT *\nFROM a left\nOUTER JOIN b\nON x"},
        {"insert into t (a, b) values (1, 2)", "INSERT INTO t (a,\n  b)\nVALUES (1,\n  2)"},
        {"delete from t where a = 1 or b = 2", "DELETE FROM t\nWHERE a = 1\n  OR b = 2"},
        {"select 1 union all select 2", "SELECT 1\nUNION ALL\nSELECT 2"},
        {"select count ( * ) from t", "SELECT count (\n  *\n)\nFROM t"},
        // A lone ")" at level 0 keeps the level at 0, so the next "(" indents by one step.
        {"select ) ( x", "SELECT\n) (\n  x"},
        // SELECT starts again at the left margin.
        {"( ( select x ( y", "(\n  (\nSELECT x (\n  y"},
        // Blanks collapse; a keyword glued to a line feed or to punctuation is an ordinary word.
        {"  select\t\ta\n\n\nfrom t  ", "SELECT a\nfrom t"},
        {"select a from(select 1) x", "SELECT a from(select 1) x"},
        {"select 'a from b'", "SELECT 'a\nFROM b'"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(SqlFormatterService::format(in), out) << in.toStdString();

    for (const QString blank : {"", "   ", " \n\t "}) EXPECT_EQ(SqlFormatterService::format(blank), blank);
}

TEST(SqlFormatter, UppercasesWholeKeywords) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"select count(*) from orders", "SELECT COUNT(*) FROM orders"},
        {"select order_id, inside, selected from t", "SELECT order_id, inside, selected FROM t"},
        {"a is not Null and b IfNull(c,0)", "a IS NOT NULL AND b IFNULL(c,0)"},
        {"x=1and y", "x=1and y"},
        {"Select 'select' as `order` -- where", "SELECT 'SELECT' AS `ORDER` -- WHERE"},
        {"create unique index i on t(a) references default", "CREATE UNIQUE INDEX i ON t(a) REFERENCES DEFAULT"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(SqlFormatterService::uppercaseKeywords(in), out) << in.toStdString();
}

} // namespace

} // namespace sql_formatter_service_test
