#include "domain/services/db_chat/db_chat_pipeline.h"

#include "core/utils/app_exception.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db_chat/db_chat_async.h"
#include "domain/services/db_chat/db_chat_connection.h"
#include "domain/services/db_chat/db_chat_rules.h"

namespace {

QString dbChatErrorText(std::exception_ptr error) { return DbChatRules::clean(exceptionText(error)); }

} // namespace

DbChatPipeline::DbChatPipeline(std::shared_ptr<BaseSession> session, QString database, QString engine,
                               DbChatConnection *connection, ConfigSource config, QObject *parent, Sender send)
    : QObject(parent), m_session(std::move(session)), m_database(std::move(database)), m_engine(std::move(engine)),
      m_connection(connection), m_config(std::move(config)), m_send(std::move(send)) {
    if (!m_send)
        m_send = [](const AiProviderConfig &c, const QList<AiMessage> &m, const QString &system) {
            return AiService::sendMessage(c, m, system);
        };
}

DbChatPipeline::~DbChatPipeline() = default;

QString DbChatPipeline::dialect() const { return DbChatRules::dialectFor(m_engine); }

void DbChatPipeline::retry(int turnIndex) {
    if (turnIndex < 0 || turnIndex >= m_turns.size()) return;
    ask(m_turns.at(turnIndex)->question);
}

void DbChatPipeline::ask(const QString &text) {
    const QString question = text.trimmed();
    if (question.isEmpty() || m_busy) return;
    if (m_config().apiKey.isEmpty()) {
        emit snackRequested(kMissingKey);
        return;
    }
    auto turn = std::make_shared<DbChatTurn>();
    turn->question = question;
    m_turns.append(turn);
    m_busy = true;
    emit changed();
    emit questionTaken();
    emit scrollRequested();
    db_chat::after(this, buildSchemaContext(), [this, turn](QFuture<QString> done) {
        afterSchema(turn, db_chat::failureOf(done) ? QString() : done.result());
    });
}

QFuture<QString> DbChatPipeline::buildSchemaContext() {
    if (m_schemaCache) return async::ready(*m_schemaCache);
    auto promise = async::startedPromise<QString>();
    const QFuture<Rows> listed = m_session->getTables(m_database);
    db_chat::after(this, listed, [this, promise](QFuture<Rows> done) {
        if (db_chat::failureOf(done)) {
            m_schemaCache = QString();
            promise->addResult(QString());
            promise->finish();
            return;
        }
        auto names = std::make_shared<QStringList>();
        for (const Row &r : done.result()) {
            if (names->size() == DbChatRules::kMaxTables) break;
            const QString name = r.text(QStringLiteral("name"));
            if (!name.isEmpty()) *names << name;
        }
        readTables(promise, names, 0, std::make_shared<QString>());
    });
    return promise->future();
}

void DbChatPipeline::readTables(std::shared_ptr<QPromise<QString>> promise, std::shared_ptr<QStringList> names, int next,
                                std::shared_ptr<QString> text) {
    if (next >= names->size() || text->size() > DbChatRules::kMaxSchemaChars) {
        m_schemaCache = text->left(DbChatRules::kMaxSchemaChars);
        promise->addResult(*m_schemaCache);
        promise->finish();
        return;
    }
    const QString name = names->at(next);
    db_chat::after(this, m_session->getTableSchema(m_database, name), [=, this](QFuture<Rows> done) {
        DbChatRules::SchemaTable table{name, db_chat::failureOf(done) ? Rows() : done.result()};
        *text += DbChatRules::tableLine(table);
        readTables(promise, names, next + 1, text);
    });
}

void DbChatPipeline::afterSchema(const std::shared_ptr<DbChatTurn> &turn, const QString &schema) {
    const AiProviderConfig config = m_config();
    QList<DbChatRules::EarlierTurn> earlier;
    for (const auto &t : m_turns)
        if (t != turn) earlier.append({t->question, t->sql.value_or(QString())});
    const QString prompt = DbChatRules::buildSqlPrompt(dialect(), m_database, schema, earlier, turn->question);
    db_chat::after(this, m_send(config, {AiMessage::user(prompt)}, DbChatRules::kSqlSystemPrompt),
                   [this, turn, config](QFuture<QString> done) {
                       if (const std::exception_ptr error = db_chat::failureOf(done))
                           return fail(turn, QStringLiteral("AI gagal menulis query: ") + dbChatErrorText(error));
                       afterSql(turn, config, done.result());
                   });
}

void DbChatPipeline::afterSql(const std::shared_ptr<DbChatTurn> &turn, const AiProviderConfig &config, const QString &answer) {
    const QString extracted = DbChatRules::extractSql(answer);
    if (extracted.isEmpty()) return fail(turn, QStringLiteral("AI tidak menghasilkan SQL. Coba ubah pertanyaanmu."));
    turn->explain = DbChatRules::tryExtractExplain(answer);
    const std::optional<QString> guarded = DbChatRules::sanitizeReadOnly(extracted, m_engine);
    if (!guarded) {
        turn->sql = extracted;
        return fail(turn, QStringLiteral("Query diblokir demi keamanan: hanya SELECT (read-only) yang diizinkan. Operasi "
                                         "tulis/DDL (INSERT/UPDATE/DELETE/DROP/\u2026) ditolak."));
    }
    turn->sql = *guarded;
    turn->step = DbChatStep::running;
    emit changed();
    emit scrollRequested();
    db_chat::after(this, m_connection->run(*guarded), [this, turn, config](QFuture<Rows> done) {
        if (const std::exception_ptr error = db_chat::failureOf(done))
            return fail(turn, QStringLiteral("Query error: ") + dbChatErrorText(error));
        afterRows(turn, config, done.result());
    });
}

void DbChatPipeline::afterRows(const std::shared_ptr<DbChatTurn> &turn, const AiProviderConfig &config, const Rows &rows) {
    turn->rows = rows.mid(0, DbChatRules::kKeptRows);
    turn->columns = rows.isEmpty() ? QStringList() : rows.first().columns();
    turn->step = DbChatStep::summarizing;
    emit changed();
    emit scrollRequested();
    const QString prompt = DbChatRules::buildSummaryPrompt(turn->question, turn->sql.value_or(QString()), turn->rows);
    db_chat::after(this, m_send(config, {AiMessage::user(prompt)}, DbChatRules::kSummarySystemPrompt),
                   [this, turn](QFuture<QString> done) {
                       if (const std::exception_ptr error = db_chat::failureOf(done))
                           turn->summary = QStringLiteral("(Ringkasan AI gagal: ") + dbChatErrorText(error) + QLatin1Char(')');
                       else
                           turn->summary = done.result().trimmed();
                       turn->step = DbChatStep::done;
                       m_busy = false;
                       emit changed();
                       emit scrollRequested();
                   });
}

void DbChatPipeline::fail(const std::shared_ptr<DbChatTurn> &turn, const QString &message) {
    turn->error = message;
    turn->step = DbChatStep::error;
    m_busy = false;
    emit changed();
    emit scrollRequested();
}
