#pragma once
// The find bar's matching, without widgets: the query as a literal (escaped, optionally between
// word boundaries) or as a regular expression, all its non-empty matches over a text, and the
// literal replacement of them.
//
// Matching follows the editor's regular expressions: case-sensitive only when asked, "^" and
// "$" only at the very start and end of the text, "." not across line breaks, and \w, \b and \s
// ASCII. The query comes from the user and runs on every keystroke over the whole text, so a
// search is bounded: each match attempt stops at the engine's backtracking limit, and the whole
// search stops after a time budget. A pattern that does not compile, an attempt that hits the
// limit and a search past its budget all give no matches, never a frozen window. Offsets are
// UTF-16 units; broken surrogates in the text match nothing and stop nothing.
#include <QList>
#include <QString>

struct FindOptions {
    bool matchCase = false;
    bool wholeWord = false; // ignored with useRegex
    bool useRegex = false;
};

struct MatchRange {
    int start = 0;
    int end = 0; // exclusive
    bool operator==(const MatchRange &o) const { return start == o.start && end == o.end; }
};

namespace code_find {

inline constexpr int kTimeBudgetMs = 1000;

// The regular expression a query stands for.
QString patternFor(const QString &query, FindOptions options);

struct Outcome {
    QList<MatchRange> matches; // in text order, non-overlapping, none empty
    bool ok = true;            // false: bad pattern, engine limit or budget; matches is then empty
};
Outcome findMatches(const QString &text, const QString &query, FindOptions options, int budgetMs = kTimeBudgetMs);

// The index of the first match starting at or after `base` (clamped into the text), 0 when
// none does, -1 without matches.
int currentIndex(const QList<MatchRange> &matches, int base, int textLength);

// `text` with every range replaced by `replacement` as written (no group references).
QString replaceAll(const QString &text, const QList<MatchRange> &matches, const QString &replacement);

} // namespace code_find
