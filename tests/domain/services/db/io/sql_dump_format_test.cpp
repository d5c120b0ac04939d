#include <gtest/gtest.h>

#include <QVariantMap>

#include "domain/services/db/io/sql_dump_format.h"

namespace sql_dump_format_test {

namespace {

using D = SqlDialect;
using sql_dump::ValueForm;

TEST(SqlDumpFormat, LiteralsKeepEveryValueAsTheServerGaveIt) {
    const QString nul = QString(QChar(0));
    const struct {
        const char *what;
        QVariant value;
        D dialect;
        ValueForm form;
        QString expected;
    } cases[] = {
        {"null", QVariant(), D::mySql, ValueForm::text, "NULL"},
        {"null text", QVariant(QMetaType(QMetaType::QString)), D::postgreSql, ValueForm::text, "NULL"},
        {"true in MySQL", true, D::mySql, ValueForm::text, "1"},
        {"false in PostgreSQL", false, D::postgreSql, ValueForm::text, "FALSE"},
        {"integer", qlonglong(-42), D::sqlite, ValueForm::text, "-42"},
        {"double keeps its digits", 0.30000000000000004, D::mySql, ValueForm::text, "0.30000000000000004"},
        {"leading zeros stay text", QString("007"), D::mySql, ValueForm::text, "'007'"},
        {"numeric text stays quoted", QString("-12.50"), D::postgreSql, ValueForm::text, "'-12.50'"},
        {"long numeric keeps every digit", QString("123456789012345678901234567890.123456789"), D::mySql, ValueForm::text,
         "'123456789012345678901234567890.123456789'"},
        {"fraction and zone kept", QString("2024-05-01T10:20:30.123+07:00"), D::mySql, ValueForm::text,
         "'2024-05-01T10:20:30.123+07:00'"},
        {"MySQL escapes", QString("O'Reilly \\ a\r\nb") + nul + QChar(0x1A), D::mySql, ValueForm::text,
         "'O\\'Reilly \\\\ a\\r\\nb\\0\\Z'"},
        {"PostgreSQL doubles quotes, keeps line breaks", QString("O'Reilly\nx"), D::postgreSql, ValueForm::text,
         "'O''Reilly\nx'"},
        {"PostgreSQL backslash uses an E string", QString("C:\\ it's"), D::postgreSql, ValueForm::text, "E'C:\\\\ it''s'"},
        {"SQLite has no escapes", QString("O'Reilly \\n"), D::sqlite, ValueForm::text, "'O''Reilly \\n'"},
        {"generic doubles quotes", QString("a'b"), D::generic, ValueForm::text, "'a''b'"},
        {"generic keeps backslashes", QString("a\\'b\\"), D::generic, ValueForm::text, "'a\\''b\\'"},
        {"PostgreSQL backslash at the end", QString("end\\"), D::postgreSql, ValueForm::text, "E'end\\\\'"},
        {"MySQL escape first and last", QString("'mid\\"), D::mySql, ValueForm::text, "'\\'mid\\\\'"},
        {"empty text", QString(""), D::mySql, ValueForm::text, "''"},
        {"negative BIT text bare", QString("-7"), D::mySql, ValueForm::number, "-7"},
        {"unicode unchanged", QString::fromUtf8("Grüße 🚀 日本"), D::mySql, ValueForm::text, QString::fromUtf8("'Grüße 🚀 日本'")},
        {"bytes as hex", QByteArray("\x00\xff'", 3), D::mySql, ValueForm::text, "X'00FF27'"},
        {"empty bytes", QByteArray(""), D::sqlite, ValueForm::text, "X''"},
        {"bytes in PostgreSQL", QByteArray("\x01\x02", 2), D::postgreSql, ValueForm::text, "'\\x0102'::bytea"},
        {"BIT column bare", QString("5"), D::mySql, ValueForm::number, "5"},
        {"BIT column with text", QString("x"), D::mySql, ValueForm::number, "'x'"},
        {"literal passes through", QString("X'00FF'"), D::sqlite, ValueForm::literal, "X'00FF'"},
        {"map as JSON text", QVariantMap{{"k", "v'"}}, D::postgreSql, ValueForm::text, "'{\"k\":\"v''\"}'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sql_dump::literal(c.value, c.dialect, c.form), c.expected) << c.what;
        // The dump's own path: the value read from a result row, written as bytes.
        Row::Builder b({"c"});
        b.addValue(c.value);
        const Row row = b.take();
        QByteArray out = "x";
        sql_dump::appendLiteral(out, row, 0, c.dialect, c.form);
        EXPECT_EQ(QString::fromUtf8(out), "x" + c.expected) << c.what;
    }
}

// The dump writes a row's texts as bytes in one pass; they are literal()'s text in UTF-8 for texts
// outside ASCII too: escapes beside other characters, surrogate pairs, lone surrogates, every
// dialect; and a whole line is the insert line's text.
TEST(SqlDumpFormat, RowTextsWriteAsTheirLiterals) {
    const QString texts[] = {QString::fromUtf8("Grüße 'x' \\ 🚀\n\r\t"), QString::fromUtf8("é\\") + QChar(0xD800) + "'" + QChar(0xDC00),
                             QString(QChar(0xD83D)), QString::fromUtf8("日本") + QChar(0) + QChar(0x1A) + "end\\",
                             QString::fromUtf8("\\ü")};
    for (const D d : {D::mySql, D::postgreSql, D::sqlite, D::generic}) {
        for (const QString &t : texts) {
            Row::Builder b({"a", "b"});
            b.addText(t);
            b.addAscii("it's", 4);
            const Row row = b.take();
            QByteArray out;
            sql_dump::appendLiteral(out, row, 0, d);
            EXPECT_EQ(out, sql_dump::literal(t, d).toUtf8()) << int(d);
            QByteArray line;
            sql_dump::appendInsertLine(line, "INSERT INTO t (a, b, c) VALUES (", row, {0, 1, -1}, d,
                                       {sql_dump::ValueForm::text, sql_dump::ValueForm::text, sql_dump::ValueForm::text});
            EXPECT_EQ(line, (sql_dump::insertLine("t", {"a", "b", "c"}, {sql_dump::literal(t, d), sql_dump::literal("it's", d), "NULL"}) +
                             '\n')
                                .toUtf8());
        }
    }
}

TEST(SqlDumpFormat, NamesAndLines) {
    EXPECT_EQ(sql_dump::quoteName("a`b", D::mySql), "`a``b`");
    EXPECT_EQ(sql_dump::quoteName("a\"b", D::postgreSql), "\"a\"\"b\"");
    EXPECT_EQ(sql_dump::quoteName("t", D::sqlite), "\"t\"") << "SQLite names take the standard quote";
    EXPECT_EQ(sql_dump::insertLine("`t`", {"`a`", "`b`"}, {"1", "NULL"}), "INSERT INTO `t` (`a`, `b`) VALUES (1, NULL);");
    EXPECT_EQ(sql_dump::dataMarker("orders", 3), "-- Data: orders (3 rows)");
    EXPECT_EQ(sql_dump::dialectFor("MariaDB"), D::mySql);
    EXPECT_EQ(sql_dump::dialectFor("Supabase"), D::postgreSql);
    EXPECT_EQ(sql_dump::dialectFor("SQLite"), D::sqlite);
    EXPECT_EQ(sql_dump::dialectFor("MongoDB"), D::generic);
}

TEST(SqlDumpFormat, ViewTextsLoseTheSourceDatabaseName) {
    const struct {
        const char *what, *database, *in, *out;
    } cases[] = {
        {"view and tables", "shop",
         "CREATE ALGORITHM=UNDEFINED DEFINER=`u`@`%` SQL SECURITY DEFINER VIEW `shop`.`v` AS select `shop`.`t`.`id` AS "
         "`id` from `shop`.`t`",
         "CREATE ALGORITHM=UNDEFINED DEFINER=`u`@`%` SQL SECURITY DEFINER VIEW `v` AS select `t`.`id` AS `id` from `t`"},
        {"other databases stay", "shop", "VIEW `v` AS select 1 from `other`.`t` join `shop2`.`u`",
         "VIEW `v` AS select 1 from `other`.`t` join `shop2`.`u`"},
        {"a column named like the database stays", "shop", "select `t`.`shop` AS `shop` from `t`",
         "select `t`.`shop` AS `shop` from `t`"},
        {"quoted text stays", "shop", "select '`shop`.`t`' AS `a`, \"`shop`.x\" from `shop`.`t`",
         "select '`shop`.`t`' AS `a`, \"`shop`.x\" from `t`"},
        {"escaped quotes in text", "shop", "select 'it\\'s `shop`.' AS `a` from `shop`.`t`",
         "select 'it\\'s `shop`.' AS `a` from `t`"},
        {"a backtick in the database name", "a`b", "VIEW `a``b`.`v` AS select 1 from `a``b`.`t`",
         "VIEW `v` AS select 1 from `t`"},
        {"a name holding the qualifier", "shop", "select 1 AS `x``shop``.` from `shop`.`t`", "select 1 AS `x``shop``.` from `t`"},
        {"unterminated text is kept", "shop", "select 'open `shop`.`t`", "select 'open `shop`.`t`"},
    };
    for (const auto &c : cases) EXPECT_EQ(sql_dump::withoutDatabaseQualifier(c.in, c.database), c.out) << c.what;
}

TEST(SqlDumpFormat, HeaderAndFooterFollowTheEngine) {
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9, 123));
    EXPECT_EQ(sql_dump::header("shop", "MySQL", "db.local", 3306, at, 456),
              "-- Wrenfold Native SQL Dump\n-- Database: shop\n-- Engine  : MySQL\n-- Host    : db.local:3306\n"
              "-- Generated: 2026-03-05T14:07:09.123456\n\nSET NAMES utf8mb4;\nSET FOREIGN_KEY_CHECKS=0;\n\n");
    EXPECT_EQ(sql_dump::header("app", "PostgreSQL", "h", 5432, at, 0),
              "-- Wrenfold Native SQL Dump\n-- Database: app\n-- Engine  : PostgreSQL\n-- Host    : h:5432\n"
              "-- Generated: 2026-03-05T14:07:09.123\n\n");
    EXPECT_EQ(sql_dump::footer("MariaDB"), "SET FOREIGN_KEY_CHECKS=1;\n");
    EXPECT_EQ(sql_dump::footer("SQLite"), "");
}

} // namespace

} // namespace sql_dump_format_test
