#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "core/utils/json.h"
#include "utils/ecma_regexp.h"

namespace ecma_regexp_test {

namespace {

using EcmaRegExp::Flags;

// Texts of the table spell code units outside printable ASCII as %XXXX.
QString decodedText(const char *spelled) {
    const QString s = QString::fromUtf8(spelled);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('%') && i + 4 < s.size()) {
            out += QChar(char16_t(s.mid(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
        } else {
            out += s.at(i);
        }
    }
    return out;
}

Flags flagsOf(const QString &f) {
    return {f.contains(QLatin1Char('i')), f.contains(QLatin1Char('m')), f.contains(QLatin1Char('s'))};
}

// "error", or the matches as "start-end" joined by blanks.
QString ours(const QString &pattern, const QString &flags, const QString &text) {
    const EcmaRegExp::Compiled c = EcmaRegExp::compile(pattern, flagsOf(flags));
    if (!c.expression) return QStringLiteral("error");
    EcmaRegExp::Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const auto found = c.expression->allMatches(text, budget);
    QStringList parts;
    for (const auto &r : found.ranges) parts << QStringLiteral("%1-%2").arg(r.start).arg(r.end);
    return parts.join(QLatin1Char(' '));
}

struct OracleCase {
    QString pattern, flags, text;
};

Json unitsOf(const QString &s) {
    Json a = Json::array();
    for (QChar c : s) a.push_back(int(c.unicode()));
    return a;
}

// Node's answers in the same form as ours(); nullopt when Node is not installed.
std::optional<QStringList> nodeAnswers(const QList<OracleCase> &cases) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) return std::nullopt;
    Json input = Json::array();
    for (const auto &c : cases) input.push_back({{"p", unitsOf(c.pattern)}, {"f", c.flags.toStdString()}, {"t", unitsOf(c.text)}});
    QProcess p;
    p.start(node, {QStringLiteral(WF_TEST_SOURCE_DIR "/support/ecma_regexp_oracle.js")});
    if (!p.waitForStarted(15000)) return std::nullopt;
    p.write(QByteArray::fromStdString(input.dump()));
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "node did not finish";
        return QStringList();
    }
    const Json out = Json::parse(p.readAllStandardOutput().toStdString());
    QStringList answers;
    for (const Json &r : out) {
        if (r.is_string()) {
            answers << QStringLiteral("error");
            continue;
        }
        QStringList parts;
        for (const Json &m : r) parts << QStringLiteral("%1-%2").arg(m[0].get<int>()).arg(m[1].get<int>());
        answers << parts.join(QLatin1Char(' '));
    }
    return answers;
}

struct Row {
    const char *label;
    const char16_t *pattern;
    const char *flags;
    const char *text;
    const char *expected; // Node's answer
    // A recorded difference: our answer where it is not Node's ("error" where PCRE2 refuses
    // what ECMAScript accepts).
    const char *recorded = nullptr;
};

const Row kRows[] = {
    {"digits", u"\\d+", "", "a1b22", "1-2 3-5"},
    {"case", u"abc", "", "ABC abc", "4-7"},
    {"case i", u"abc", "i", "ABC abc", "0-3 4-7"},
    {"caret", u"^b", "", "a%000Ab", ""},
    {"caret m", u"^b", "m", "a%000Ab", "2-3"},
    {"dot", u"a.b", "", "a%000Ab", ""},
    {"dot s", u"a.b", "s", "a%000Ab", "0-3"},
    {"open group", u"(", "", "x", "error"},
    {"star empty", u"x*", "", "ab", "0-0 1-1 2-2"},
    {"empty text", u"a*", "", "", "0-0"},
    {"emoji", u"b", "", "%D83D%DE00b", "2-3"},
    {"emoji dot", u".", "", "%D83D%DE00", "0-1 1-2"},
    {"s nbsp", u"\\s", "", "a%00A0b%FEFFc%0085d%180Ee", "1-2 3-4"},
    {"S nbsp", u"[\\S]+", "", "a%00A0b%FEFF", "0-1 2-3"},
    {"dot cr", u".", "", "a%000D%2028b%D800", "0-1 3-4 4-5"},
    {"dollar lf", u"a$", "", "a%000A", ""},
    {"dollar lf m", u"a$", "m", "a%000A", "0-1"},
    {"caret crlf m", u"^", "m", "a%000D%000Ab", "0-0 2-2 3-3"},
    {"dollar vt m", u"$", "m", "a%000B%0085b", "4-4"},
    {"empty class", u"[]", "", "ab", ""},
    {"any class", u"[^]", "", "a%000Ab", "0-1 1-2 2-3"},
    {"vt", u"\\v", "", "a%000Bb", "1-2"},
    {"identity", u"\\a\\e\\g\\h\\o\\p\\P\\Q\\E\\R\\X\\N\\K\\A\\z\\Z\\G\\H\\V\\k", "", "aeghopPQERXNKAzZGHVk", "0-20"},
    {"cJ", u"\\cJ", "", "a%000Ab", "1-2"},
    {"cJ class", u"[\\cJ]", "", "a%000Ab", "1-2"},
    {"c1", u"\\c1", "", "\\c1", "0-3"},
    {"c1 class", u"[\\c1]", "", "%0011", "0-1"},
    {"nul", u"\\0", "", "a%0000", "1-2"},
    {"octal", u"\\101\\18", "", "A%00018", "0-3"},
    {"ref before group", u"\\1(a)", "", "aa", "0-1 1-2"},
    {"unset group", u"(a)?b\\1", "", "b", "0-1"},
    {"eight", u"\\8", "", "8", "0-1"},
    {"named", u"(?<\u00e9t\u00e9>a)\\k<\u00e9t\u00e9>", "", "aa", "0-2"},
    {"named ref unknown", u"(?<a>x)\\k<b>", "", "x", "error"},
    {"named k bare", u"(?<a>x)\\k", "", "x", "error"},
    {"duplicate name", u"(?<a>x)(?<a>y)", "", "x", "error"},
    {"sigma i", u"\u03c3", "i", "%03A3%03C3%03C2", "0-1 1-2 2-3"},
    {"e acute i", u"\u00e9", "i", "%00E9%00C9", "0-1 1-2"},
    {"kelvin i", u"k", "i", "kK%212A", "0-1 1-2"},
    {"long s i", u"s", "i", "sS%017F", "0-1 1-2"},
    {"class i", u"[a-c]", "i", "ABCd", "0-1 1-2 2-3"},
    {"brace", u"a{,3}", "", "a{,3}", "0-5"},
    {"brace order", u"a{2,1}", "", "aa", "error"},
    {"inline flag", u"(?i)a", "", "a", "error"},
    {"comment group", u"(?#x)", "", "a", "error"},
    {"atomic group", u"(?>a)", "", "a", "error"},
    {"verb", u"(*ACCEPT)", "", "a", "error"},
    {"possessive", u"a++", "", "aa", "error"},
    {"lookahead star", u"(?=a)*", "", "ab", "0-0 1-1 2-2"},
    {"lookbehind star", u"(?<=a)*", "", "ab", "error"},
    {"backslash end", u"a\\", "", "a", "error"},
    {"unmatched", u"a)", "", "a", "error"},
    {"range dash", u"[\\d-a]", "", "1-a", "0-1 1-2 2-3"},
    {"range order", u"[b-a]", "", "a", "error"},
    {"word b", u"\\b", "", "ab c%00E9", "0-0 2-2 3-3 4-4"},
    {"backref i", u"(a)\\1", "i", "aA", "0-2"},
    {"u brace", u"\\u{2}", "", "uu", "0-2"},
    {"lookbehind", u"(?<=a)b", "", "abb", "1-2"},
    // Recorded: a lookbehind of variable length and a counted repeat above 65,535 (PCRE2's
    // compile errors), and an iteration of a quantified group that matches empty (ECMAScript
    // rejects it past the minimum and backtracks into it; PCRE2 takes it as the last one).
    {"var lookbehind", u"(?<=a+)b", "", "aab", "2-3", "error"},
    {"big repeat", u"a{0,100000}", "", "aa", "0-2 2-2", "error"},
    {"empty iteration", u"(a*?)+\\b", "", " a", "1-2 2-2", "1-1 2-2"},
};

} // namespace

TEST(EcmaRegExp, AgreesWithNodeOnTheTableOfCases) {
    QList<OracleCase> cases;
    for (const Row &row : kRows) {
        const QString pattern = QString::fromUtf16(row.pattern);
        const QString text = decodedText(row.text);
        cases.append({pattern, QString::fromLatin1(row.flags), text});
        const QString got = ours(pattern, QString::fromLatin1(row.flags), text);
        if (row.recorded)
            EXPECT_EQ(got, QString::fromLatin1(row.recorded)) << row.label << ": a recorded difference is gone; move the row";
        else
            EXPECT_EQ(got, QString::fromLatin1(row.expected)) << row.label;
    }
    const auto node = nodeAnswers(cases);
    if (!node) GTEST_SKIP() << "node is not installed";
    ASSERT_EQ(node->size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(node->at(i), QString::fromLatin1(kRows[i].expected)) << kRows[i].label << " (Node)";
}

TEST(EcmaRegExp, ErrorsNameThePatternAndTheFault) {
    EXPECT_EQ(EcmaRegExp::compile(QStringLiteral("("), {}).error, QStringLiteral("Invalid regular expression: /(/: Unterminated group"));
    EXPECT_EQ(EcmaRegExp::compile(QStringLiteral("a**"), {}).error, QStringLiteral("Invalid regular expression: /a**/: Nothing to repeat"));
    // PCRE2's own refusal of a recorded limit still reads as an error of the pattern.
    const QString limit = EcmaRegExp::compile(QStringLiteral("(?<=a+)b"), {}).error;
    EXPECT_TRUE(limit.startsWith(QStringLiteral("Invalid regular expression: /(?<=a+)b/: "))) << limit.toStdString();
}

namespace {

// A small grammar over a tiny alphabet, so that random patterns often match.
QString randomPattern(QRandomGenerator &rng, int depth) {
    static const QStringList atoms = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("."), QStringLiteral("[ab]"),
                                      QStringLiteral("[^a]"), QStringLiteral("\\s"), QStringLiteral("\\w"), QStringLiteral("A"),
                                      QStringLiteral("[a-B]"), QStringLiteral("\\n")};
    static const QStringList assertions = {QStringLiteral("^"), QStringLiteral("$"), QStringLiteral("\\b"), QStringLiteral("\\B"),
                                           QStringLiteral("(?<=a)"), QStringLiteral("(?<!b)")};
    static const QStringList quantifiers = {QStringLiteral("*"), QStringLiteral("+"), QStringLiteral("?"), QStringLiteral("{1,2}"),
                                            QStringLiteral("*?"), QStringLiteral("{2}"), QStringLiteral("{0,}")};
    QString out;
    const int terms = 1 + int(rng.bounded(3));
    for (int t = 0; t < terms; ++t) {
        const int kind = int(rng.bounded(10));
        QString term;
        if (kind < 5 || depth > 2) {
            term = atoms.at(rng.bounded(int(atoms.size())));
        } else if (kind < 6) {
            out += assertions.at(rng.bounded(int(assertions.size())));
            continue;
        } else if (kind < 8) {
            term = QStringLiteral("(") + randomPattern(rng, depth + 1) + QStringLiteral(")");
        } else if (kind < 9) {
            term = QStringLiteral("(?:") + randomPattern(rng, depth + 1) + QStringLiteral("|") + randomPattern(rng, depth + 1) + QStringLiteral(")");
        } else {
            term = QStringLiteral("(?=") + randomPattern(rng, depth + 1) + QStringLiteral(")");
        }
        // Groups stay unquantified: an empty iteration is a recorded difference (see the table).
        const bool group = kind >= 6 && kind < 9 && depth <= 2;
        if (!group && rng.bounded(3) == 0) term += quantifiers.at(rng.bounded(int(quantifiers.size())));
        out += term;
    }
    return out;
}

} // namespace

TEST(EcmaRegExp, AgreesWithNodeOnRandomPatterns) {
    QRandomGenerator rng(20261220);
    QList<OracleCase> cases;
    static const QString alphabet = QStringLiteral("abA\n ");
    static const QStringList flagSets = {QString(), QStringLiteral("i"), QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("ims")};
    for (int n = 0; n < 400; ++n) {
        QString text;
        const int length = int(rng.bounded(9));
        for (int i = 0; i < length; ++i) text += alphabet.at(rng.bounded(int(alphabet.size())));
        cases.append({randomPattern(rng, 0), flagSets.at(rng.bounded(int(flagSets.size()))), text});
    }
    const auto node = nodeAnswers(cases);
    if (!node) GTEST_SKIP() << "node is not installed";
    ASSERT_EQ(node->size(), cases.size());
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < cases.size() && clock.elapsed() < 20000; ++i) {
        const OracleCase &c = cases.at(i);
        const QString got = ours(c.pattern, c.flags, c.text);
        QString spelled;
        for (QChar ch : c.text)
            spelled += ch.unicode() < 0x20 ? QStringLiteral("%%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper() : QString(ch);
        EXPECT_EQ(got, node->at(i)) << "    {\"random " << i << "\", u\"" << QString(c.pattern).replace(QLatin1String("\\"), QLatin1String("\\\\")).toStdString()
                                    << "\", \"" << c.flags.toStdString() << "\", \"" << spelled.toStdString() << "\", \""
                                    << node->at(i).toStdString() << "\"},";
    }
}

// Runs of "a" each closed by "!": every start position backtracks through all splits of its
// run, each within PCRE2's match limit, so only the deadline or the cancel flag ends the search.
QString backtrackingText(int runs) {
    QString text;
    for (int i = 0; i < runs; ++i) text += QString(18, QLatin1Char('a')) + QLatin1Char('!');
    return text;
}

TEST(EcmaRegExp, BudgetEndsRunawaySearchesAndKeepsWhatWasFound) {
    // PCRE2 sees that no "b" follows and answers at once, where a backtracking engine freezes.
    const auto nested = EcmaRegExp::compile(QStringLiteral("(a+)+b"), {});
    ASSERT_TRUE(nested.expression);
    QElapsedTimer clock;
    clock.start();
    EcmaRegExp::Budget quick;
    quick.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    EXPECT_TRUE(nested.expression->allMatches(QString(30000, QLatin1Char('a')), quick).ranges.isEmpty());
    EXPECT_LT(clock.elapsed(), 3000);

    const auto c = EcmaRegExp::compile(QStringLiteral("b|(a+)+$"), {});
    ASSERT_TRUE(c.expression);
    EcmaRegExp::Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    clock.restart();
    const auto found = c.expression->allMatches(QStringLiteral("b") + backtrackingText(2000), budget);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(found.budgetEnded);
    ASSERT_EQ(found.ranges.size(), 1); // the "b" at the start
    EXPECT_EQ(found.ranges.first(), (EcmaRegExp::Range{0, 1}));

    // One start position past the match limit ends the search the same way.
    const auto one = c.expression->allMatches(QString(30000, QLatin1Char('a')) + QLatin1Char('!'));
    EXPECT_TRUE(one.budgetEnded);

    // The cancel flag, set from another thread, stops a search that has no deadline.
    std::atomic_bool cancel = false;
    EcmaRegExp::Budget open;
    open.cancel = &cancel;
    std::thread stopper([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    clock.restart();
    const auto stopped = c.expression->allMatches(backtrackingText(2000), open);
    stopper.join();
    EXPECT_TRUE(stopped.budgetEnded);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(EcmaRegExp, DeadlineIsReadOnTheSameClockAsSteadyClock) {
    // The search reads its deadline from a cheaper clock: a deadline behind it must end the
    // search at once, one ahead must let it finish (a wrong base or unit breaks one of the two).
    const QString text = QStringLiteral("ab").repeated(50'000);
    const auto c = EcmaRegExp::compile(QStringLiteral("b"), {});
    ASSERT_TRUE(c.expression);
    const struct {
        const char *name;
        std::chrono::steady_clock::duration offset;
        bool ended;
    } cases[] = {
        {"an hour ago", -std::chrono::hours(1), true},
        {"a second ago", -std::chrono::seconds(1), true},
        {"in a minute", std::chrono::minutes(1), false},
        {"in a day", std::chrono::hours(24), false},
    };
    for (const auto &k : cases) {
        EcmaRegExp::Budget budget;
        budget.deadline = std::chrono::steady_clock::now() + k.offset;
        const auto found = c.expression->allMatches(text, budget);
        EXPECT_EQ(found.budgetEnded, k.ended) << k.name;
        EXPECT_EQ(found.ranges.size(), k.ended ? 0 : 50'000) << k.name;
    }
}

TEST(EcmaRegExp, FindsAHundredThousandMatchesInAMegabyte) {
    QString text;
    text.reserve(1'000'000);
    for (int i = 0; i < 100'000; ++i) text += QStringLiteral("xxxxxxxxxa");
    const auto c = EcmaRegExp::compile(QStringLiteral("A"), {true, false, false});
    ASSERT_TRUE(c.expression);
    EcmaRegExp::Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto found = c.expression->allMatches(text, budget);
    EXPECT_FALSE(found.budgetEnded);
    ASSERT_EQ(found.ranges.size(), 100'000);
    EXPECT_EQ(found.ranges.last(), (EcmaRegExp::Range{999'999, 1'000'000}));
}

// test() answers at the first match, so a runaway tail after it costs nothing; without a match
// it says whether the budget ended the search or no match exists.
TEST(EcmaRegExp, TestStopsAtTheFirstMatchAndTellsABudgetEndFromNoMatch) {
    using Search = EcmaRegExp::Expression::Search;
    const auto c = EcmaRegExp::compile(QStringLiteral("b|(a+)+$"), {});
    ASSERT_TRUE(c.expression);
    EXPECT_EQ(c.expression->test(QStringLiteral("b") + backtrackingText(2000)), Search::found);
    EXPECT_EQ(c.expression->test(QStringLiteral("ccc")), Search::notFound);
    EXPECT_EQ(c.expression->test(QString()), Search::notFound);
    EcmaRegExp::Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    EXPECT_EQ(c.expression->test(backtrackingText(2000), budget), Search::budgetEnded);
    // The whole text from the first character: a match late in the text counts.
    const auto late = EcmaRegExp::compile(QStringLiteral("z$"), {});
    ASSERT_TRUE(late.expression);
    EXPECT_EQ(late.expression->test(QStringLiteral("abcz")), Search::found);
}

} // namespace ecma_regexp_test
