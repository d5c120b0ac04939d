#include "domain/services/sql_editor/ai_sql_help.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/utils/async.h"
#include "core/utils/row.h"
#include "domain/services/db/base_session.h"

namespace AiSqlHelp {

QString nlToSqlSystemPrompt(const QString &engine) {
    return QStringLiteral("You are an expert ") + engine +
           QStringLiteral(" SQL engineer. Given a database schema and a request, reply with EXACTLY ONE valid ") + engine +
           QStringLiteral(" SQL statement and nothing else. Do NOT explain, do NOT add comments, do NOT use markdown, and do "
                          "NOT restate the request or the schema. Your entire answer MUST begin with a SQL keyword (SELECT, "
                          "INSERT, UPDATE, DELETE, WITH, ...). If the request is ambiguous, make a reasonable assumption and "
                          "still return SQL.");
}

QString explainSystemPrompt(const QString &engine) {
    return QStringLiteral("You are a senior database engineer. Explain the given ") + engine +
           QStringLiteral(" SQL query in clear, plain Bahasa Indonesia. Use short paragraphs and bullet points where useful. "
                          "Do not rewrite the query.");
}

QString optimizeSystemPrompt(const QString &engine) {
    return QStringLiteral("You are a ") + engine +
           QStringLiteral(" performance expert. Analyze the query for performance issues, then suggest concrete optimizations "
                          "and useful indexes. Answer in Bahasa Indonesia. Include ready-to-run DDL (e.g. CREATE INDEX ...) "
                          "where relevant.");
}

QString nlToSqlMessage(const QString &request, const QString &engine, const QString &schema) {
    QString out = QStringLiteral("Request: ") + request + u'\n' + QStringLiteral("Dialect: ") + engine + u'\n';
    if (!schema.isEmpty()) out += QStringLiteral("Reference schema (tables & columns):\n") + schema;
    out += QStringLiteral("\nReturn only the ") + engine + QStringLiteral(" SQL statement:\n");
    return out;
}

QString explainMessage(const QString &engine, const QString &query) {
    return QStringLiteral("Jelaskan query ") + engine + QStringLiteral(" berikut:\n\n") + query;
}

QString optimizeMessage(const QString &engine, const QString &schema, const QString &query) {
    QString out = QStringLiteral("SQL dialect: ") + engine + u'\n';
    if (!schema.isEmpty()) out += QStringLiteral("Database schema:\n") + schema;
    out += QStringLiteral("Query to optimize:\n") + query + u'\n';
    return out;
}

QString stripCodeFences(const QString &answer) {
    static const QRegularExpression fenced(QStringLiteral("```(?:sql)?\\s*([\\s\\S]*?)```"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression firstSql(
        QStringLiteral("^\\s*(WITH|SELECT|INSERT|UPDATE|DELETE|REPLACE|CREATE|ALTER|DROP|TRUNCATE|SHOW|EXPLAIN|DESCRIBE|DESC|"
                       "CALL|SET|USE|GRANT|REVOKE)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString text = answer.trimmed();
    const QRegularExpressionMatch block = fenced.match(text);
    if (block.hasMatch() && !block.captured(1).trimmed().isEmpty()) text = block.captured(1).trimmed();
    const QRegularExpressionMatch sql = firstSql.match(text);
    if (!sql.hasMatch()) return QString();
    return text.mid(sql.capturedStart()).trimmed();
}

namespace {

QString columnList(const Rows &columns) {
    QStringList entries;
    for (const Row &c : columns) {
        const QString name = !c.text(QStringLiteral("Field")).isEmpty() ? c.text(QStringLiteral("Field"))
                                                                         : c.text(QStringLiteral("column_name"));
        if (name.isEmpty()) continue;
        const QString type = !c.text(QStringLiteral("Type")).isEmpty() ? c.text(QStringLiteral("Type"))
                                                                       : c.text(QStringLiteral("data_type"));
        entries << (type.isEmpty() ? name : name + u' ' + type.toUpper());
    }
    return entries.join(QStringLiteral(", "));
}

struct ContextWalk {
    std::shared_ptr<BaseSession> session;
    QString schema;
    QStringList names;
    int next = 0;
    QString text;
    std::shared_ptr<QPromise<QString>> promise;
};

void finishWalk(const std::shared_ptr<ContextWalk> &walk) {
    walk->promise->addResult(walk->text.left(kMaxContextChars));
    walk->promise->finish();
}

void readNext(QObject *context, const std::shared_ptr<ContextWalk> &walk) {
    if (walk->next >= walk->names.size() || walk->text.size() > kMaxContextChars) {
        finishWalk(walk);
        return;
    }
    const QString table = walk->names[walk->next++];
    QFuture<Rows> columns;
    try {
        columns = walk->session->getTableSchema(walk->schema, table);
    } catch (...) {
        columns = async::ready(Rows());
    }
    async::ended(columns).then(context, [context, walk, columns, table] {
        QString list;
        try {
            if (!columns.isCanceled() && columns.resultCount() > 0) list = columnList(QFuture<Rows>(columns).result());
        } catch (...) {
        }
        walk->text += table + u'(' + list + QStringLiteral(")\n");
        readNext(context, walk);
    });
}

} // namespace

QFuture<QString> buildSchemaContext(QObject *context, QFuture<std::shared_ptr<BaseSession>> session,
                                    const std::optional<QString> &schema) {
    if (!schema || schema->isEmpty()) return async::ready(QString());
    auto walk = std::make_shared<ContextWalk>();
    walk->schema = *schema;
    walk->promise = async::startedPromise<QString>();
    const QFuture<QString> result = walk->promise->future();
    const auto empty = [walk] {
        walk->text.clear();
        finishWalk(walk);
    };
    async::ended(session).then(context, [context, walk, session, empty] {
        try {
            if (session.isCanceled() || session.resultCount() == 0) return empty();
            walk->session = QFuture<std::shared_ptr<BaseSession>>(session).result();
            const QFuture<Rows> tables = walk->session->getTables(walk->schema);
            async::ended(tables).then(context, [context, walk, tables, empty] {
                try {
                    if (tables.isCanceled() || tables.resultCount() == 0) return empty();
                    for (const Row &row : QFuture<Rows>(tables).result()) {
                        if (walk->names.size() >= kMaxTables) break;
                        const QString name = row.text(QStringLiteral("name"));
                        if (!name.isEmpty()) walk->names << name;
                    }
                } catch (...) {
                    return empty();
                }
                readNext(context, walk);
            });
        } catch (...) {
            empty();
        }
    });
    return result;
}

} // namespace AiSqlHelp
