#include "domain/services/sql_editor/explain_plan.h"

#include <QRegularExpression>

#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/models/engine_names.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "domain/services/sql_editor/query_editor_core.h"
#include "domain/services/sql_editor/query_editor_rules.h"
#include "domain/services/sql_editor/sql_safety.h"

namespace ExplainPlan {

namespace {

// The first value of the answer as text; empty for no rows or a none value.
QString firstValue(const Rows &rows) {
    if (rows.isEmpty() || rows.first().isEmpty()) return QString();
    const QVariant v = rows.first().entries().first().second;
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

Json decode(const Rows &rows) {
    const auto decoded = json::parse(firstValue(rows));
    if (!decoded) throw AppException(QStringLiteral("jawaban EXPLAIN bukan JSON"));
    return *decoded;
}

ExplainResult pgResult(const Rows &rows, bool analyze) {
    const Json decoded = decode(rows);
    ExplainResult out;
    out.root = ExplainNode::fromPostgresExplain(decoded);
    out.rawJson = json::dump(decoded, 2);
    if (analyze) out.note = analyzeNote;
    return out;
}

ExplainResult mysqlResult(const Rows &rows) {
    const Json decoded = decode(rows);
    if (!decoded.is_object()) throw AppException(unknownShape);
    ExplainResult out;
    out.root = ExplainNode::fromMysqlExplain(decoded);
    out.rawJson = json::dump(decoded, 2);
    return out;
}

QFuture<ExplainResult> jsonAttempt(QObject *context, const std::shared_ptr<BaseSession> &session, const QString &text,
                                   const QString &engine, bool analyze) {
    if (isPgFamily(engine)) {
        const QString sql = QStringLiteral("EXPLAIN (FORMAT JSON, ANALYZE ") +
                            (analyze ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(") ") + text;
        return session->queryData(sql).then(context, [analyze](const Rows &rows) { return pgResult(rows, analyze); });
    }
    if (engine == EngineNames::mysql || engine == EngineNames::mariadb)
        return session->queryData(QStringLiteral("EXPLAIN FORMAT=JSON ") + text).then(context, &mysqlResult);
    return fallback(context, session, text,
                    QStringLiteral("Engine \"") + engine +
                        QStringLiteral("\" tidak mendukung JSON EXPLAIN. Menampilkan EXPLAIN tabular."));
}

template <typename T> std::optional<T> ended(const QFuture<T> &f, std::exception_ptr *error) {
    try {
        QFuture<T>(f).waitForFinished();
        if (f.isCanceled() || f.resultCount() == 0) throw AppException(QStringLiteral("dibatalkan"));
        return QFuture<T>(f).result();
    } catch (...) {
        *error = std::current_exception();
        return std::nullopt;
    }
}

// Runs `start` (a session source, then a request on it) and settles with its value, or hands
// the failure to `failed`.
void attempt(QObject *context, const SessionSource &source,
             const std::function<QFuture<ExplainResult>(const std::shared_ptr<BaseSession> &)> &start,
             const std::function<void(const ExplainResult &)> &done, const std::function<void(std::exception_ptr)> &failed) {
    QFuture<ExplainResult> answer;
    try {
        answer = source().then(context, start).unwrap();
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    async::ended(answer).then(context, [answer, done, failed] {
        std::exception_ptr error;
        if (auto v = ended(answer, &error))
            done(*v);
        else
            failed(error);
    });
}

} // namespace

QString statementText(const QString &activeText) {
    static const QRegularExpression trailing(QStringLiteral(";\\s*$"));
    QString out = activeText;
    return out.replace(trailing, QString());
}

bool isPgFamily(const QString &engine) {
    return engine == EngineNames::postgresql || engine == EngineNames::cockroachdb || engine == EngineNames::supabase;
}

QString cleanErr(const QString &text) {
    static const QString prefix = QStringLiteral("Exception: ");
    QString out = text;
    const qsizetype at = out.indexOf(prefix);
    if (at >= 0) out.remove(at, prefix.size());
    return out;
}

QString cleanErr(std::exception_ptr error) { return cleanErr(exceptionText(error)); }

QString engineFor(const std::optional<ConnectionProfile> &picked, SqlDialect explorerDialect) {
    return picked ? picked->engine : QueryEditorRules::engineOfDialect(explorerDialect);
}

QString explainRunText(const QString &text, const QString &engine, SqlDialect dialect) {
    QStringList statements = SqlFormatterService::splitStatements(text, dialect);
    if (statements.isEmpty()) statements << text;
    const bool pg = isPgFamily(engine);
    QStringList out;
    for (const QString &s : std::as_const(statements)) {
        // ANALYZE runs the statement: not one that may write through a function it calls.
        const bool analyze = pg && SqlSafety::isReadOnlyStatement(s) && !SqlSafety::mayCallFunctions(s);
        out << (analyze ? QStringLiteral("EXPLAIN ANALYZE ") : QStringLiteral("EXPLAIN ")) + s.trimmed();
    }
    return out.join(QStringLiteral(";\n"));
}

QString firstStatement(const QString &text, SqlDialect dialect) {
    const QStringList statements = SqlFormatterService::splitStatements(text, dialect);
    return statements.isEmpty() ? text : statements.first().trimmed();
}

QFuture<ExplainResult> fallback(QObject *context, const std::shared_ptr<BaseSession> &session, const QString &text,
                                const QString &note) {
    return session->queryData(QStringLiteral("EXPLAIN ") + text).then(context, [note](const Rows &rows) {
        ExplainResult out;
        out.rows = rows;
        out.columns = rows.isEmpty() ? QStringList() : rows.first().columns();
        out.note = note;
        return out;
    });
}

QFuture<ExplainResult> request(QObject *context, const SessionSource &session, const QString &text, const QString &engine,
                               bool analyze, bool readOnly) {
    if (analyze && readOnly && !SqlSafety::isReadOnlyStatement(text)) {
        ExplainResult refused;
        refused.error = QueryEditorCore::Texts::readOnlyRefusal;
        return async::ready(refused);
    }
    auto promise = async::startedPromise<ExplainResult>();
    const auto settle = [promise](const ExplainResult &r) {
        promise->addResult(r);
        promise->finish();
    };
    const auto giveUp = [settle](std::exception_ptr error) {
        ExplainResult failed;
        failed.error = cleanErr(error);
        settle(failed);
    };
    const auto secondTry = [context, session, text, settle, giveUp](std::exception_ptr error) {
        const QString note = QStringLiteral("JSON EXPLAIN tidak tersedia (") + cleanErr(error) +
                             QStringLiteral("). Menampilkan EXPLAIN tabular.");
        attempt(
            context, session,
            [context, text, note](const std::shared_ptr<BaseSession> &s) { return fallback(context, s, text, note); }, settle,
            giveUp);
    };
    attempt(
        context, session,
        [context, text, engine, analyze](const std::shared_ptr<BaseSession> &s) {
            return jsonAttempt(context, s, text, engine, analyze);
        },
        settle, secondTry);
    return promise->future();
}

} // namespace ExplainPlan
