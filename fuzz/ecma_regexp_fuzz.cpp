// The bytes as the regex tester's inputs: the first byte's low bits the flags (i, m, s), then
// the pattern up to the first NUL and the text after it, both UTF-8. A pattern the translator
// accepts must compile in PCRE2 unless it is one of PCRE2's recorded limits, and a search must
// end within its small budget with ordered, non-overlapping matches; the first-match test agrees
// with it.
#include <chrono>

#include "fuzz_input.h"
#include "utils/ecma_regexp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const EcmaRegExp::Flags flags{bool(selector & 1), bool(selector & 2), bool(selector & 4)};
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype cut = bytes.indexOf('\0');
    const QString pattern = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString text = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    const EcmaRegExp::Translation t = EcmaRegExp::translate(pattern, flags);
    const EcmaRegExp::Compiled c = EcmaRegExp::compile(pattern, flags);
    if (!t.error.isEmpty()) {
        fuzz::require(!c.expression && c.error == t.error);
        return 0;
    }
    if (!c.expression) {
        const bool recorded = c.error.contains(QLatin1String("lookbehind")) || c.error.contains(QLatin1String("number too big in {}")) ||
                              c.error.contains(QLatin1String("too large")) || c.error.contains(QLatin1String("too deeply nested"));
        fuzz::require(recorded);
        return 0;
    }
    EcmaRegExp::Budget budget;
    budget.matchLimit = 100000;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    const auto started = std::chrono::steady_clock::now();
    const EcmaRegExp::MatchList found = c.expression->allMatches(text, budget);
    fuzz::require(std::chrono::steady_clock::now() - started < std::chrono::seconds(2));
    qsizetype last = 0;
    bool lastEmpty = false;
    for (const EcmaRegExp::Range &r : found.ranges) {
        fuzz::require(r.start >= last && r.end >= r.start && r.end <= text.size());
        fuzz::require(!(lastEmpty && r.start == last && r.end == r.start));
        lastEmpty = r.start == r.end;
        last = r.end;
    }
    // test() agrees with the first match of the full search whenever that search completed.
    const auto tested = c.expression->test(text, budget);
    if (!found.budgetEnded && tested != EcmaRegExp::Expression::Search::budgetEnded)
        fuzz::require((tested == EcmaRegExp::Expression::Search::found) == !found.ranges.isEmpty());
    return 0;
}
