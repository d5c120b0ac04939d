#include "domain/services/ai/prompt_engineer_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/ai_message.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/db/service_threads.h"

namespace {

const char *const kQuestionsKey = "questions";
const char *const kPromptKey = "prompt";

QString promptResource(const char *name) {
    QFile f(QStringLiteral(":/prompt_engineer/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// The request texts, read once.
QString cachedResource(const char *name) {
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> all;
        for (const char *n : {"system_prompt.txt", "repeat_note.txt", "question_request.txt", "generation_request.txt",
                              "correction_block.txt"})
            all.insert(QString::fromLatin1(n), promptResource(n));
        return all;
    }();
    return texts.value(QString::fromLatin1(name));
}

// Replaces every «slot» of the template in one pass, so a value that itself holds a slot's
// name (a goal that quotes "«answers»") is never filled in again.
QString fillSlots(const QString &tmpl, const QHash<QString, QString> &values) {
    QString out;
    out.reserve(tmpl.size() + 256);
    qsizetype at = 0;
    while (at < tmpl.size()) {
        const qsizetype open = tmpl.indexOf(QChar(0x00AB), at);
        const qsizetype close = open < 0 ? -1 : tmpl.indexOf(QChar(0x00BB), open + 1);
        if (open < 0 || close < 0) break;
        const QString name = tmpl.mid(open + 1, close - open - 1);
        const auto value = values.constFind(name);
        out += QStringView(tmpl).mid(at, (value == values.cend() ? close + 1 : open) - at);
        if (value != values.cend()) out += *value;
        at = close + 1;
    }
    out += QStringView(tmpl).mid(at);
    return out;
}

// What one request brought back: the answer and the object found in it.
struct PromptReply {
    QString answer;
    std::optional<Json> object;
};

// Settles `promise` with a failure; a cancelled step gets a message of its own.
template <typename T> void failPromise(const std::shared_ptr<QPromise<T>> &promise, std::exception_ptr error) {
    promise->setException(error ? error : std::make_exception_ptr(AppException(QStringLiteral("Permintaan dibatalkan."))));
    promise->finish();
}

// Runs `step` with the result of `future` on the UI thread once it has ended in any way; a
// failure (or a cancellation) settles `promise` instead.
template <typename T, typename R> void onSettled(QFuture<T> future, std::shared_ptr<QPromise<R>> promise,
                                                 std::function<void(T)> step) {
    async::ended(future).then(QCoreApplication::instance(), [future, promise, step]() mutable {
        try {
            future.waitForFinished();
            if (future.isCanceled() || future.resultCount() == 0) {
                failPromise(promise, nullptr);
                return;
            }
            step(future.result());
        } catch (...) {
            failPromise(promise, std::current_exception());
        }
    });
}

// One request and the search for its object, which runs on a service thread.
QFuture<PromptReply> sendOnce(const AiProviderConfig &config, const QString &request, const char *key) {
    auto promise = async::startedPromise<PromptReply>();
    const QList<AiMessage> messages{AiMessage::user(request)};
    onSettled<QString, PromptReply>(
        AiService::sendMessage(config, messages, PromptEngineerService::systemPrompt()), promise,
        [promise, key](QString answer) {
            onSettled<PromptReply, PromptReply>(ServiceThreads::run<PromptReply>([answer, key] {
                                                    return PromptReply{answer, PromptEngineerService::_extractJson(answer, key)};
                                                }),
                                                promise, [promise](PromptReply reply) {
                                                    promise->addResult(std::move(reply));
                                                    promise->finish();
                                                });
        });
    return promise->future();
}

// The request, and once more with the note appended when its answer held no object at all.
QFuture<PromptReply> sendWithRepeat(const AiProviderConfig &config, const QString &request, const char *key) {
    auto promise = async::startedPromise<PromptReply>();
    auto deliver = [promise](PromptReply reply) {
        promise->addResult(std::move(reply));
        promise->finish();
    };
    onSettled<PromptReply, PromptReply>(sendOnce(config, request, key), promise,
                                        [promise, config, request, key, deliver](PromptReply first) {
                                            if (first.object) {
                                                deliver(std::move(first));
                                                return;
                                            }
                                            const QString again =
                                                request + QLatin1Char('\n') + PromptEngineerService::repeatNote();
                                            onSettled<PromptReply, PromptReply>(sendOnce(config, again, key), promise, deliver);
                                        });
    return promise->future();
}

// Reads the reply into the operation's result on the UI thread.
template <typename R> QFuture<R> readReply(QFuture<PromptReply> reply, std::function<R(const PromptReply &)> read) {
    auto promise = async::startedPromise<R>();
    onSettled<PromptReply, R>(reply, promise, [promise, read](PromptReply r) {
        promise->addResult(read(r));
        promise->finish();
    });
    return promise->future();
}

} // namespace

// --- candidates ---

ObjectCandidates::ObjectCandidates(QString text) : m_text(std::move(text)), m_close(size_t(m_text.size()), -1) {
    // Every scan from a "{" walks the same string states (outside, inside, just after a
    // backslash inside) as any other scan that is in the same state at the same character, so
    // the scans form a forest of 3 × (n + 1) nodes (position, state), each pointing at the next
    // position. A scan from "{" at i closes at the first node after (i, outside) whose depth
    // is back where it started: `up[v]` is the nearest later node whose depth is one below
    // v's depth, found from the next node's own answer, right to left.
    const qsizetype n = m_text.size();
    enum : int { outside = 0, inside = 1, escaped = 2 };
    std::vector<int> up(size_t(3 * (n + 1)), -1);
    const QChar *chars = m_text.constData();
    for (qsizetype i = n - 1; i >= 0; --i) {
        const char16_t c = chars[i].unicode();
        for (int s = 0; s < 3; ++s) {
            int nextState = s;
            int delta = 0; // depth change when this character is read in state s
            if (s == outside) {
                if (c == u'"') nextState = inside;
                else if (c == u'{') delta = 1;
                else if (c == u'}') delta = -1;
            } else if (s == inside) {
                if (c == u'\\') nextState = escaped;
                else if (c == u'"') nextState = outside;
            } else {
                nextState = inside;
            }
            const int next = int((i + 1) * 3 + nextState);
            int &answer = up[size_t(i * 3 + s)];
            if (delta < 0) {
                answer = next;
            } else if (delta == 0) {
                answer = up[size_t(next)];
            } else {
                const int first = up[size_t(next)];
                answer = first < 0 ? -1 : up[size_t(first)];
            }
        }
        // A scan from here reads the "{" at depth 1 and closes where the depth falls back to 0.
        if (c == u'{') {
            const int end = up[size_t((i + 1) * 3 + outside)];
            if (end >= 0) m_close[size_t(i)] = end / 3 - 1;
        }
    }
}

std::optional<QStringView> ObjectCandidates::next() {
    const qsizetype n = m_text.size();
    while (m_at < n) {
        const qsizetype start = m_at;
        const int close = m_close[size_t(start)];
        if (close >= 0) {
            m_at = close + 1;
            return QStringView(m_text).mid(start, close - start + 1);
        }
        ++m_at;
    }
    return std::nullopt;
}

// --- texts ---

QString PromptEngineerService::systemPrompt() { return cachedResource("system_prompt.txt"); }
QString PromptEngineerService::repeatNote() { return cachedResource("repeat_note.txt"); }

QString PromptEngineerService::answersBlock(const QList<PromptAnswer> &answers, bool forGeneration) {
    QStringList lines;
    for (const PromptAnswer &a : answers)
        if (!a.isEmpty()) lines << QStringLiteral("- ") + a.question + QStringLiteral("\n  → ") + a.display();
    if (!lines.isEmpty()) return lines.join(QLatin1Char('\n'));
    return forGeneration ? QStringLiteral("(the user skipped the clarifying questions — infer sensible defaults and state "
                                          "them explicitly inside the prompt)")
                         : QStringLiteral("(nothing answered yet — this is the first round)");
}

QString PromptEngineerService::questionRequest(const PromptBrief &brief, const QList<PromptAnswer> &answers, int round,
                                               const QString &languageCode) {
    return fillSlots(cachedResource("question_request.txt"),
                     {{QStringLiteral("goal"), brief.goal},
                      {QStringLiteral("category"), PromptCategories::promptText(brief.category)},
                      {QStringLiteral("target model"), PromptTargets::promptText(brief.targetAi)},
                      {QStringLiteral("prompt language"), PromptLanguages::promptText(brief.language)},
                      {QStringLiteral("verbosity"), PromptDetails::promptText(brief.detail)},
                      {QStringLiteral("round − 1"), QString::number(round - 1)},
                      {QStringLiteral("answers"), answersBlock(answers, false)},
                      {QStringLiteral("first or next"), round == 1 ? QStringLiteral("first") : QStringLiteral("next")},
                      {QStringLiteral("question language"),
                       languageCode == QLatin1String("id") ? QStringLiteral("Indonesian") : QStringLiteral("English")}});
}

QString PromptEngineerService::generationRequest(const QList<PromptAnswer> &answers, const PromptBrief &brief,
                                                 const QString &previousPrompt, const QString &correction) {
    const QString fix = correction.trimmed();
    const QString block =
        fix.isEmpty() ? QString()
                      : fillSlots(cachedResource("correction_block.txt"),
                                  {{QStringLiteral("previous prompt"), previousPrompt}, {QStringLiteral("correction"), fix}});
    return fillSlots(cachedResource("generation_request.txt"),
                     {{QStringLiteral("goal"), brief.goal},
                      {QStringLiteral("category"), PromptCategories::promptText(brief.category)},
                      {QStringLiteral("target model"), PromptTargets::promptText(brief.targetAi)},
                      {QStringLiteral("verbosity"), PromptDetails::promptText(brief.detail)},
                      {QStringLiteral("answers"), answersBlock(answers, true)},
                      {QStringLiteral("correction block"), block},
                      {QStringLiteral("prompt language"), PromptLanguages::promptText(brief.language)}});
}

// --- reading ---

std::optional<Json> PromptEngineerService::_extractJson(const QString &answer, const char *requiredKey) {
    ObjectCandidates candidates(AiService::cleanText(answer));
    std::optional<Json> result;
    while (const auto candidate = candidates.next()) {
        const QByteArray bytes = candidate->toUtf8();
        Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
        if (j.is_discarded() || !j.is_object()) continue;
        if (j.contains(requiredKey))
            result = std::move(j);
        else if (!result)
            result = std::move(j);
    }
    return result;
}

QString PromptEngineerService::_stripFence(const QString &text) {
    static const QRegularExpression fence(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)```"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const auto m = fence.match(text);
    return m.hasMatch() ? m.captured(1) : text;
}

int PromptEngineerService::_clampReadiness(const Json &value) {
    qint64 n = 0;
    if (value.is_number_integer()) {
        n = value.is_number_unsigned() ? qint64(std::min<quint64>(value.get<quint64>(), 1000)) : value.get<qint64>();
    } else if (value.is_number_float()) {
        n = qint64(std::clamp(value.get<double>(), -1000.0, 1000.0)); // cut toward zero
    } else {
        bool ok = false;
        n = PromptJson::textForm(value).trimmed().toLongLong(&ok, 10);
        if (!ok) n = 0;
    }
    return int(std::clamp<qint64>(n, 0, 100));
}

QString PromptEngineerService::_snippet(const QString &text) {
    const QString t = text.trimmed();
    if (t.size() <= 300) return t;
    QString head = t.left(300);
    if (head.back().isHighSurrogate()) head.chop(1); // never half a character
    return head + QChar(0x2026);
}

PromptQuestionRound PromptEngineerService::readRound(const std::optional<Json> &object, const QString &answer) {
    if (!object)
        throw PromptEngineerException(
            QStringLiteral("AI tidak mengembalikan JSON yang bisa dibaca, bahkan setelah diminta ulang. Model yang \"berpikir "
                           "keras\" sering begini — coba ganti model di Settings → AI Assistant, atau tekan \"Lewati, buat "
                           "sekarang\".\n\n") +
            _snippet(answer));
    PromptQuestionRound round;
    if (const auto list = PromptJson::listOf(*object, kQuestionsKey)) {
        int position = 0;
        for (const Json &element : *list) {
            const int at = position++;
            if (!element.is_object()) continue;
            PromptQuestion q = PromptQuestion::fromJson(element, at);
            if (!q.question.trimmed().isEmpty()) round.questions << q;
        }
    }
    if (round.questions.isEmpty())
        throw PromptEngineerException(QStringLiteral("AI tidak memberi pertanyaan apa pun.\n\n") + _snippet(answer));
    const auto readiness = object->find("readiness");
    round.readiness = _clampReadiness(readiness == object->end() ? Json() : *readiness);
    round.note = PromptJson::textOr(*object, "note");
    return round;
}

GeneratedPrompt PromptEngineerService::readPrompt(const std::optional<Json> &object, const QString &answer) {
    GeneratedPrompt out;
    if (object && !PromptJson::textOr(*object, kPromptKey).trimmed().isEmpty()) {
        out.title = PromptJson::textOr(*object, "title").trimmed();
        out.prompt = PromptJson::textOr(*object, kPromptKey).trimmed();
        out.systemPrompt = PromptJson::textOr(*object, "system_prompt").trimmed();
        const auto breakdown = object->find("breakdown");
        if (breakdown != object->end() && breakdown->is_object()) {
            for (auto it = breakdown->begin(); it != breakdown->end(); ++it) {
                const QString text = it->is_null() ? QString() : PromptJson::textForm(*it).trimmed();
                if (!text.isEmpty()) out.breakdown.append({QString::fromStdString(it.key()), text});
            }
        }
        if (const auto tips = PromptJson::listOf(*object, "tips")) {
            for (const Json &tip : *tips) {
                const QString text = PromptJson::textForm(tip).trimmed();
                if (!text.isEmpty()) out.tips << text;
            }
        }
        return out;
    }
    out.prompt = _stripFence(AiService::cleanText(answer)).trimmed();
    if (out.prompt.isEmpty()) throw PromptEngineerException(QStringLiteral("AI mengembalikan jawaban kosong."));
    return out;
}

// --- operations ---

QFuture<PromptQuestionRound> PromptEngineerService::askQuestions(const PromptBrief &brief, const AiProviderConfig &config,
                                                                 const QList<PromptAnswer> &answers, int round,
                                                                 const QString &languageCode) {
    return readReply<PromptQuestionRound>(
        sendWithRepeat(config, questionRequest(brief, answers, round, languageCode), kQuestionsKey),
        [](const PromptReply &r) { return readRound(r.object, r.answer); });
}

QFuture<GeneratedPrompt> PromptEngineerService::generate(const QList<PromptAnswer> &answers, const PromptBrief &brief,
                                                         const AiProviderConfig &config, const QString &previousPrompt,
                                                         const QString &correction) {
    return readReply<GeneratedPrompt>(
        sendWithRepeat(config, generationRequest(answers, brief, previousPrompt, correction), kPromptKey),
        [](const PromptReply &r) { return readPrompt(r.object, r.answer); });
}

QFuture<QString> PromptEngineerService::tryRun(const AiProviderConfig &config, const GeneratedPrompt &prompt) {
    return AiService::sendMessage(config, {AiMessage::user(prompt.prompt)},
                                  prompt.systemPrompt.isEmpty() ? std::nullopt : std::optional<QString>(prompt.systemPrompt));
}
