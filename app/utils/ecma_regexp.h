#pragma once
// ECMAScript regular expressions (non-Unicode mode, with the web-compatibility grammar that
// browsers and Node accept) on top of PCRE2's 16-bit library without UTF.
//
//   const EcmaRegExp::Compiled c = EcmaRegExp::compile(QStringLiteral("\\d+"), {});
//   if (c.expression) { const auto found = c.expression->allMatches(text, budget); ... }
//   else show(c.error);   // "Invalid regular expression: /(/: Unterminated group"
//
// The pattern is parsed and validated here and written out as a PCRE2 pattern in which every
// class, anchor and case rule is spelled out, so PCRE2's own sets and case tables never decide:
// - one UTF-16 code unit is one character; offsets are code units; lone surrogates are fine;
// - \s is ECMAScript's WhiteSpace + LineTerminator, \d \w \b are ASCII; "." stops at LF, CR,
//   U+2028 and U+2029 unless dotAll; in multiline mode ^ and $ hold next to those four only;
// - ignoreCase follows the Canonicalize rule (simple upper case; a character whose upper case
//   is several units, or ASCII for a non-ASCII character, stays itself). Backreferences under
//   ignoreCase are compared by PCRE2's caseless rule, the one place where the two can differ.
// Known limits (PCRE2's compile error is shown): a lookbehind whose branches are not of a fixed
// length, and a counted repeat above 65,535. Known difference: an iteration of a quantified
// group that matches empty past the minimum; ECMAScript rejects it and backtracks into it,
// PCRE2 takes it as the last iteration (so /(a*?)+\b/ finds "" before "a" where Node finds "a").
//
// Errors are this translator's own texts, English in every language.
//
// Thread safety: an Expression is immutable once built; allMatches may run on any thread and on
// several threads at once.
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

struct pcre2_real_code_16;

namespace EcmaRegExp {

struct Flags {
    bool ignoreCase = false;
    bool multiline = false;
    bool dotAll = false;
};

// Bounds of one search: PCRE2's match and heap limits per call, a deadline for the whole search
// and a flag another thread may set to stop it.
struct Budget {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic_bool *cancel = nullptr;
    uint32_t matchLimit = 10'000'000;
    uint32_t heapLimitKiB = 64 * 1024;
};

struct Range {
    qsizetype start = 0;
    qsizetype end = 0; // exclusive
    bool operator==(const Range &) const = default;
};

struct MatchList {
    QList<Range> ranges;      // in text order, non-overlapping
    bool budgetEnded = false; // a limit, the deadline or the cancel flag ended the search early
};
// One match with its capture groups by number (groups[0] is group 1); a group that took no part
// in the match is {-1, -1}.
struct GroupMatch {
    Range whole;
    QList<Range> groups;
};
struct GroupMatchList {
    QList<GroupMatch> matches;
    bool budgetEnded = false;
};

class Expression {
public:
    ~Expression();
    Expression(const Expression &) = delete;
    Expression &operator=(const Expression &) = delete;

    // Every match from the start of text: after an empty match the search goes on one code unit
    // further. When the budget ends the search, the matches found so far are returned.
    MatchList allMatches(const QString &text, const Budget &budget = {}) const;
    // The same search, with the capture groups of every match.
    GroupMatchList allGroupMatches(const QString &text, const Budget &budget = {}) const;

    enum class Search { found, notFound, budgetEnded };
    // RegExp.prototype.test without the global flag: is there a match anywhere, searching from
    // the first code unit? Stops at the first match.
    Search test(const QString &text, const Budget &budget = {}) const;

private:
    friend struct ExpressionMaker;
    explicit Expression(pcre2_real_code_16 *code);
    pcre2_real_code_16 *m_code;
};

struct Translation {
    QString pcre;  // the PCRE2 pattern (ALT_BSUX syntax); empty on error
    QString error; // the syntax error's full text
};

// Parses an ECMAScript pattern and writes the PCRE2 pattern that means the same.
Translation translate(const QString &pattern, Flags flags);

// The options every translated pattern is compiled with.
uint32_t compileOptions();

struct Compiled {
    std::shared_ptr<const Expression> expression; // null on error
    QString error;
};

Compiled compile(const QString &pattern, Flags flags);

} // namespace EcmaRegExp
