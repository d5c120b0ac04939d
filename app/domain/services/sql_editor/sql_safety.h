#pragma once
// The query editor's checks of a run before anything is sent: which statements only read,
// which may destroy data (and why), and the note of the production confirmation. All checks are
// textual (none asks the database), never fail, and are linear in the text's length apart from
// the regular expressions' own work. A statement they do not recognise counts as safe (danger)
// or, when it does not begin with a letter, as read-only.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One dangerous statement of a run: the statement trimmed, and why it is dangerous.
struct DangerItem {
    QString statement;
    QString reason;
    bool operator==(const DangerItem &o) const { return statement == o.statement && reason == o.reason; }
};

class SqlSafety {
public:
    // The text with the contents of literals and comments blanked, one character out for each
    // character in, line feeds kept: "--" line comments and /* */ block comments become blanks,
    // '…', "…" and `…` keep their quotes and lose their contents (a doubled quote is an
    // escaped one; a backslash is a plain character). "#" is no comment here. An unclosed
    // literal or comment runs to the end of the text.
    static QString stripSqlLiterals(const QString &text);

    // True when the statement only reads: its first word (after one optional opening
    // parenthesis) is SELECT, EXPLAIN, SHOW, DESCRIBE, DESC, PRAGMA, USE or SET; or it is a WITH,
    // or an EXPLAIN ... ANALYZE, without INSERT, UPDATE, DELETE, MERGE, DROP, ALTER, CREATE or
    // TRUNCATE as a word outside literals and comments. A statement that does not begin with a
    // letter (after that parenthesis) counts as read-only.
    // Statements that may change the session's read-only mode never count as read-only.
    static bool isReadOnlyStatement(const QString &statement);
    // True when the statement may change the session's read-only mode: SET … TRANSACTION or
    // SET … CHARACTERISTICS, or a mention of default_transaction_read_only,
    // transaction_read_only, tx_read_only, query_only or set_config outside literals
    // and comments.
    static bool changesReadOnlyMode(const QString &statement);
    // True when the statement may call a function other than a few built-ins known to write
    // nothing (count, sum, coalesce, lower, now, ...): a name followed by "(" outside literals
    // and comments that is no keyword. Such a statement may write even when it only reads.
    static bool mayCallFunctions(const QString &statement);
    // True when the statement holds an SQLite parameter outside literals and comments: "?",
    // "?1", ":name", "@name" or "$name" (the editor fills none of them; SQLite would bind NULL).
    static bool hasSqliteParameters(const QString &statement);

    // Why the statement is dangerous, none when it is not: UPDATE or DELETE (also as the
    // statement of a WITH) without a WHERE of its own (one inside a subquery does not count) or
    // with a constant one (no column, parameter or variable in it: WHERE 1, WHERE true,
    // WHERE 1=1), TRUNCATE, DROP of a table, database or schema, ALTER TABLE with a DROP.
    // Literals and comments do not count.
    static std::optional<QString> dangerReason(const QString &statement);
    // The dangerous statements of a run, in order.
    static QList<DangerItem> dangerItems(const QStringList &statements);

    // The note of the production confirmation, none when the run needs none: the raw run text
    // (not split, not blanked) starting with DELETE, UPDATE, DROP, TRUNCATE or ALTER. The
    // keyed texts come from the string table in the running language.
    static std::optional<QString> dangerNote(const QString &runText);

    // The fixed texts of the danger test and its dialog.
    static QString noWhereReason(const QString &operation);
    static QString alwaysTrueReason(const QString &operation);
    static const QString truncateReason;
    static const QString dropReason;
    static const QString alterDropReason;
};
