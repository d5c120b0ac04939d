// An AI answer as the prompt engineer reads it: the object search (the selector byte picks
// the required key), the question-round and prompt readers, the fence and snippet helpers.
// Candidates are balanced "{...}" substrings in order without overlap, the same the rescanning
// walk finds; a found object is an object; a read round has questions and a readiness in
// 0..100; a read prompt is never blank; the readers fail only with PromptEngineerException.
#include "domain/services/ai/prompt_engineer_service.h"
#include "fuzz_input.h"

namespace {

// The walk as first described, for inputs small enough to rescan.
QList<QStringView> rescanned(const QString &text) {
    QList<QStringView> out;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype close = -1;
        if (text[i] == QLatin1Char('{')) {
            int depth = 0;
            bool inString = false, escaped = false;
            for (qsizetype j = i; j < text.size() && close < 0; ++j) {
                const QChar c = text[j];
                if (inString) {
                    if (escaped) escaped = false;
                    else if (c == QLatin1Char('\\')) escaped = true;
                    else if (c == QLatin1Char('"')) inString = false;
                } else if (c == QLatin1Char('"')) {
                    inString = true;
                } else if (c == QLatin1Char('{')) {
                    ++depth;
                } else if (c == QLatin1Char('}')) {
                    if (depth == 1) close = j;
                    else --depth;
                }
            }
        }
        if (close < 0) {
            ++i;
            continue;
        }
        out << QStringView(text).mid(i, close - i + 1);
        i = close + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString answer = fuzz::textOf(data, size);
    const char *key = (selector & 1) ? "prompt" : "questions";

    QList<QStringView> found;
    ObjectCandidates candidates(answer);
    while (const auto c = candidates.next()) {
        fuzz::require(c->startsWith(QLatin1Char('{')) && c->endsWith(QLatin1Char('}')));
        fuzz::require(found.isEmpty() || c->data() > found.last().data() + found.last().size() - 1);
        found << *c;
    }
    if (answer.size() <= 4096) {
        const QList<QStringView> expected = rescanned(answer);
        fuzz::require(found.size() == expected.size());
        for (qsizetype i = 0; i < found.size(); ++i) fuzz::require(found[i].data() == expected[i].data() && found[i].size() == expected[i].size());
    }

    const std::optional<Json> object = PromptEngineerService::_extractJson(answer, key);
    fuzz::require(!object || object->is_object());
    try {
        const PromptQuestionRound round = PromptEngineerService::readRound(object, answer);
        fuzz::require(!round.questions.isEmpty() && round.readiness >= 0 && round.readiness <= 100);
    } catch (const PromptEngineerException &) {}
    try {
        fuzz::require(!PromptEngineerService::readPrompt(object, answer).prompt.trimmed().isEmpty());
    } catch (const PromptEngineerException &) {}
    (void)PromptEngineerService::_stripFence(answer);
    fuzz::require(PromptEngineerService::_snippet(answer).size() <= 301);
    return 0;
}
