// The find bar's engine with a pattern and a text from the input (the first line is the
// pattern): every match lies in the text, none is empty, they come in order without overlap,
// and a failed search has none. The selector picks the options. A runaway pattern ends at the
// engine's limit or the time budget, so no input can hang the target.
#include "presentation/widgets/code_editor_control/code_find_engine.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString input = fuzz::textOf(data, size);
    const qsizetype cut = input.indexOf(QLatin1Char('\n'));
    const QString query = cut < 0 ? input : input.left(cut);
    const QString text = cut < 0 ? QString() : input.mid(cut + 1);
    const FindOptions options{bool(selector & 1), bool(selector & 2), bool(selector & 4)};

    const code_find::Outcome out = code_find::findMatches(text, query, options, 200);
    fuzz::require(out.ok || out.matches.isEmpty());
    int end = 0;
    for (const MatchRange &m : out.matches) {
        fuzz::require(m.start >= end && m.end > m.start && m.end <= text.size());
        end = m.end;
    }
    const QString replaced = code_find::replaceAll(text, out.matches, QStringLiteral("$1"));
    qsizetype removed = 0;
    for (const MatchRange &m : out.matches) removed += m.end - m.start;
    fuzz::require(replaced.size() == text.size() - removed + 2 * out.matches.size());
    const int current = code_find::currentIndex(out.matches, int(selector) * 7, int(text.size()));
    fuzz::require(out.matches.isEmpty() ? current == -1 : current >= 0 && current < out.matches.size());
    return 0;
}
