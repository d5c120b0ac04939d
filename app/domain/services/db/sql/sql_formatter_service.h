#pragma once
#include "domain/services/db/sql_dialect.h"
// Pure text operations on SQL: cutting a text into statements, laying a statement out over
// lines, and writing the common keywords in capitals. No parser, no failure path.
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

// The lexical rules that differ between engines and decide where a statement ends.
//
//                 "#" comment   $tag$ bodies   backslash escapes        /*! ... */ is SQL   DELIMITER lines     [name]
//   Generic       yes           yes            in '…' and "…"           no                  yes (splitScript)   yes
//   MySql         yes           no             in '…' and "…"           yes                 yes (splitScript)   no
//   PostgreSql    no            yes            only in E'…'             no                  no                  no
//   Sqlite        no            no             never                    no                  no                  yes
//
// '…', "…" and `…` quote in every dialect; [name] quotes an identifier where the table says
// so (SQLite's and MSSQL's form, MSSQL going through Generic), "]]" standing for "]".
//
// In Sqlite a CREATE [TEMP] TRIGGER statement ends only at a terminator right after END, so
// the statements of its BEGIN ... END body stay inside it. Scripts in PostgreSql follow psql:
// a line starting with a backslash is a meta-command (a statement of its own, up to the line
// end), and the lines after COPY ... FROM stdin up to a line "\." are that statement's data.
//
// Generic is for callers that do not know the engine; it keeps the long-standing rules
// ("#" comments, backslash escapes) and adds dollar-quoted bodies.

// The splitter's dialect for an engine name: dialectForEngine, Generic for engines without SQL.
SqlDialect sqlDialectForEngine(const QString &engine);

class SqlFormatterService {
public:
    // The statements of an editor text, in order, trimmed, without their ";". Semicolons inside
    // comments, quoted text and dollar-quoted bodies do not split; a piece holding only comments
    // and white space is never a statement. Linear in the length of the text.
    static QStringList splitStatements(const QString &sql, SqlDialect dialect = SqlDialect::generic);
    // splitStatements over UTF-8 text, answering views into it: the same statements, without a
    // copy or a decoding of the text. Bytes that are not UTF-8 count as characters that are
    // neither white space nor letters.
    static QList<QByteArrayView> splitStatementsUtf8(QByteArrayView sql, SqlDialect dialect = SqlDialect::generic);

    // Like splitStatements, for scripts and dumps: in Generic and MySql a line "DELIMITER x"
    // (at the start of a statement) changes the statement terminator to x until the next such
    // line; the DELIMITER lines themselves are not statements. A leading byte-order mark is
    // ignored. In PostgreSql psql's meta-command lines are statements and COPY data lines are
    // left out (SqlScriptStream hands them over).
    static QStringList splitScript(const QString &sql, SqlDialect dialect = SqlDialect::generic);

    // Tests only: off, walks check every quote and terminator one by one, as a reference for the
    // walk that passes over quoted row data 64 bytes at a time.
    static void setQuotePassesForTesting(bool on);

    // One clause keyword per line at the left margin, AND/OR indented, list items broken after
    // their commas. Does not look at quotes or comments.
    static QString format(const QString &sql);

    // Writes 64 common SQL keywords in capitals wherever they stand as whole words (quotes and
    // comments included).
    static QString uppercaseKeywords(const QString &sql);
};

// splitScript over a text that arrives in pieces (a dump read from a file or a pipe): each
// feed answers the statements the text so far has completed, finish the last one. Only the
// unfinished statement is kept between feeds, so memory does not grow with the script.
// Feeding a text in any number of pieces gives the statements splitScript gives for the whole.
// A stream reads either text (feed, feedPieces, feedCount) or UTF-8 bytes (the Utf8 calls),
// never both; the UTF-8 calls answer views and copy nothing.
struct SqlScriptPiece {
    QString text;
    bool copyRow = false; // a data line of the COPY ... FROM stdin statement before it
    bool customDelimiter = false; // ended at a terminator that a DELIMITER line set
};

// A piece of UTF-8 script: a view into the stream's own buffer, valid until the next call on
// the stream (or its end).
struct SqlScriptView {
    QByteArrayView text;
    bool copyRow = false;
    bool customDelimiter = false;
    // The text as a QString (utf8::toText: a leading U+FEFF kept, which QString::fromUtf8 drops).
    QString toString() const;
};

class SqlScriptStream {
public:
    explicit SqlScriptStream(SqlDialect dialect = SqlDialect::generic);
    ~SqlScriptStream();
    SqlScriptStream(const SqlScriptStream &) = delete;
    SqlScriptStream &operator=(const SqlScriptStream &) = delete;

    // Statements and, in PostgreSql, COPY data lines, in script order.
    QList<SqlScriptPiece> feedPieces(QStringView text);
    QList<SqlScriptPiece> finishPieces();
    // How many pieces feedPieces and finishPieces would answer, without making them.
    qsizetype feedCount(QStringView text);
    qsizetype finishCount();
    // The statements alone.
    QStringList feed(QStringView text);
    QStringList finish();
    QStringList finish(QStringView lastText) {
        QStringList out = feed(lastText);
        return out + finish();
    }
    // The same over UTF-8 bytes, which may be cut anywhere, inside a character too. A
    // byte-order mark at the very start counts as one, as in text.
    QList<SqlScriptView> feedUtf8(QByteArrayView text);
    QList<SqlScriptView> finishUtf8();
    qsizetype feedUtf8Count(QByteArrayView text);
    qsizetype finishUtf8Count();
    // Characters (or bytes) held for the unfinished statement.
    qsizetype pendingSize() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
