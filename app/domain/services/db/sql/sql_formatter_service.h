#pragma once
#include "domain/services/db/sql_dialect.h"
// Pure text operations on SQL: cutting a text into statements, laying a statement out over
// lines, and writing the common keywords in capitals. No parser, no failure path.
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

    // Like splitStatements, for scripts and dumps: in Generic and MySql a line "DELIMITER x"
    // (at the start of a statement) changes the statement terminator to x until the next such
    // line; the DELIMITER lines themselves are not statements. A leading byte-order mark is
    // ignored. In PostgreSql psql's meta-command lines are statements and COPY data lines are
    // left out (SqlScriptStream hands them over).
    static QStringList splitScript(const QString &sql, SqlDialect dialect = SqlDialect::generic);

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
struct SqlScriptPiece {
    QString text;
    bool copyRow = false; // a data line of the COPY ... FROM stdin statement before it
    bool customDelimiter = false; // ended at a terminator that a DELIMITER line set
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
    // Characters held for the unfinished statement.
    qsizetype pendingSize() const;

private:
    QList<SqlScriptPiece> drain(bool complete, qsizetype *count = nullptr);
    struct State;
    std::unique_ptr<State> d;
};
