// PCRE2 is called directly, not through QRegularExpression: a pattern such as (a|aa)+b over many
// short runs of "a" stays under the per-attempt backtracking limit at every start position and
// can run for minutes in one call. A callout at the start of every attempt checks the budget and
// ends the call.
#include "presentation/widgets/code_editor_control/code_find_engine.h"

#include <QElapsedTimer>
#include <memory>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 0 // every width declared, none chosen: the calls name _16
#endif
#include <pcre2.h>

namespace code_find {

namespace {

struct CodeDeleter {
    void operator()(pcre2_code_16 *c) const { pcre2_code_free_16(c); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data_16 *d) const { pcre2_match_data_free_16(d); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context_16 *c) const { pcre2_match_context_free_16(c); }
};
using Code = std::unique_ptr<pcre2_code_16, CodeDeleter>;

Code compile(const QString &pattern, bool caseless) {
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY;
    if (caseless) options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    return Code(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                                 &error, &errorOffset, nullptr));
}

// The JIT's stack grows up to 1 MiB, as a thread needs it.
pcre2_jit_stack_16 *jitStack() {
    struct Stack {
        pcre2_jit_stack_16 *stack = pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr);
        ~Stack() {
            if (stack) pcre2_jit_stack_free_16(stack);
        }
    };
    thread_local Stack s;
    return s.stack;
}

struct Budget {
    QElapsedTimer clock;
    qint64 limitMs = 0;
    unsigned attempts = 0;
    bool spent() const { return clock.elapsed() > limitMs; }
};

int onAttempt(pcre2_callout_block_16 *, void *data) {
    auto *budget = static_cast<Budget *>(data);
    if ((++budget->attempts & 63) == 0 && budget->spent()) return PCRE2_ERROR_CALLOUT;
    return 0;
}

bool isSpecial(QChar c) { return QStringLiteral(".*+?^${}()|[]\\/").contains(c); }

} // namespace

QString patternFor(const QString &query, FindOptions options) {
    if (options.useRegex) return query;
    QString escaped;
    escaped.reserve(query.size() * 2);
    for (QChar c : query) {
        if (isSpecial(c)) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return options.wholeWord ? QStringLiteral("\\b") + escaped + QStringLiteral("\\b") : escaped;
}

Outcome findMatches(const QString &text, const QString &query, FindOptions options, int budgetMs) {
    Outcome out;
    if (query.isEmpty()) return out;
    const QString pattern = patternFor(query, options);
    const bool caseless = !options.matchCase;
    // The pattern alone decides whether it compiles; the search runs it behind the callout
    // ("\E" ends a "\Q" the pattern left open, so the group still closes).
    if (!compile(pattern, caseless)) return Outcome{{}, false};
    const Code code = compile(QStringLiteral("(?C1)(?:") + pattern + QStringLiteral("\\E)"), caseless);
    if (!code) return Outcome{{}, false};
    pcre2_jit_compile_16(code.get(), PCRE2_JIT_COMPLETE); // the interpreter runs when this fails

    const std::unique_ptr<pcre2_match_data_16, MatchDataDeleter> data(pcre2_match_data_create_from_pattern_16(code.get(), nullptr));
    const std::unique_ptr<pcre2_match_context_16, MatchContextDeleter> context(pcre2_match_context_create_16(nullptr));
    if (!data || !context) return Outcome{{}, false};
    Budget budget;
    budget.limitMs = budgetMs;
    budget.clock.start();
    pcre2_set_callout_16(context.get(), onAttempt, &budget);
    if (pcre2_jit_stack_16 *stack = jitStack()) pcre2_jit_stack_assign_16(context.get(), nullptr, stack);

    const auto *subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    PCRE2_SIZE offset = 0;
    while (offset <= length) {
        const int rc = pcre2_match_16(code.get(), subject, length, offset, 0, data.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0 || budget.spent()) return Outcome{{}, false};
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer_16(data.get());
        const PCRE2_SIZE start = ov[0], end = ov[1];
        if (end > start) {
            out.matches.append({int(start), int(end)});
            offset = end;
        } else {
            // An empty match is dropped; the next attempt starts one character on.
            offset = qMax(offset, end) + 1;
            if (offset < length && QChar::isLowSurrogate(text[qsizetype(offset)].unicode()) &&
                QChar::isHighSurrogate(text[qsizetype(offset) - 1].unicode()))
                ++offset;
        }
    }
    return out;
}

int currentIndex(const QList<MatchRange> &matches, int base, int textLength) {
    if (matches.isEmpty()) return -1;
    const int at = qBound(0, base, textLength);
    for (int i = 0; i < matches.size(); ++i)
        if (matches[i].start >= at) return i;
    return 0;
}

QString replaceAll(const QString &text, const QList<MatchRange> &matches, const QString &replacement) {
    QString out;
    out.reserve(text.size());
    int from = 0;
    for (const MatchRange &m : matches) {
        if (m.start < from || m.end > text.size()) continue; // not a range of this text
        out += QStringView(text).mid(from, m.start - from);
        out += replacement;
        from = m.end;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace code_find
