#include <gtest/gtest.h>

#include <QSet>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "domain/services/quick_utils/password_model.h"
#include "support/qt_printers.h"

namespace password_model_test {

using namespace Passwords;

TEST(PasswordRules, PoolBitsAndStrength) {
    struct Case {
        Options o;
        int pool;
        const char *bits;
        const char *strength;
    };
    Options digitsOnly;
    digitsOnly.upper = digitsOnly.lower = digitsOnly.symbols = false;
    Options full;
    full.excludeAmbiguous = false;
    Options longest;
    longest.length = 64;
    Options none;
    none.upper = none.lower = none.digits = none.symbols = false;
    Options weak = digitsOnly;
    weak.length = 10; // 30 bits
    Options veryWeak = digitsOnly;
    veryWeak.length = 9; // 27 bits
    Options strong = digitsOnly;
    strong.length = 20; // 60 bits
    const QList<Case> cases = {
        {Options{}, 79, "100.9", "qu_pw_very_strong"},
        {full, 86, "102.8", "qu_pw_very_strong"},
        {digitsOnly, 8, "48.0", "qu_pw_medium"},
        {longest, 79, "403.4", "qu_pw_very_strong"},
        {none, 0, "0.0", "qu_pw_very_weak"},
        {weak, 8, "30.0", "qu_pw_weak"},
        {veryWeak, 8, "27.0", "qu_pw_very_weak"},
        {strong, 8, "60.0", "qu_pw_strong"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pool(c.o).size(), c.pool);
        EXPECT_EQ(QString::number(bits(c.o), 'f', 1), c.bits);
        EXPECT_STREQ(strengthKey(bits(c.o)), c.strength);
        const QString chars = pool(c.o);
        EXPECT_EQ(QSet<QChar>(chars.begin(), chars.end()).size(), c.pool) << "no character twice";
    }
    EXPECT_EQ(strengthColour(100.9), 0xFF6366F1u);
    EXPECT_EQ(strengthColour(48), 0xFFF59E0Bu);
    EXPECT_EQ(strengthColour(30), 0xFFEF4444u);
    EXPECT_EQ(strengthColour(60), 0xFF10B981u);
    // Exclude ambiguous takes away exactly I O i l o 0 1.
    Options on, off;
    off.excludeAmbiguous = false;
    QString removed;
    for (const QChar ch : pool(off))
        if (!pool(on).contains(ch)) removed += ch;
    EXPECT_EQ(removed, "IOilo01");
    EXPECT_EQ(pool(on), "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789!@#$%^&*-_=+[]{}|;:,.<>?");
}

TEST(PasswordRules, EveryChosenSetIsPresent) {
    const QList<Options> settings = [] {
        QList<Options> out;
        for (int mask = 1; mask < 16; ++mask)
            for (bool excl : {false, true}) {
                Options o;
                o.upper = mask & 1;
                o.lower = mask & 2;
                o.digits = mask & 4;
                o.symbols = mask & 8;
                o.excludeAmbiguous = excl;
                o.length = 4;
                o.count = 20;
                out << o;
            }
        return out;
    }();
    for (const Options &o : settings) {
        const QStringList sets = chosenSets(o);
        const QString all = pool(o);
        for (const QString &pw : generate(o)) {
            ASSERT_EQ(pw.size(), 4);
            for (const QString &set : sets) {
                int n = 0;
                for (const QChar ch : pw) n += set.contains(ch);
                EXPECT_GE(n, 1) << pw.toStdString();
                // Four sets at length 4: exactly one of each.
                if (sets.size() == 4) {
                    EXPECT_EQ(n, 1) << pw.toStdString();
                }
            }
            for (const QChar ch : pw) EXPECT_TRUE(all.contains(ch));
        }
    }
    AppStrings::setLanguage(QStringLiteral("en"));
    Options none;
    none.upper = none.lower = none.digits = none.symbols = false;
    EXPECT_EQ(generate(none), QStringList({"Select at least 1 character set"}));
    Options many;
    many.count = 20;
    many.length = 64;
    const QStringList batch = generate(many);
    EXPECT_EQ(batch.size(), 20);
    EXPECT_EQ(QSet<QString>(batch.begin(), batch.end()).size(), 20);
}

// A uniform draw below 79: every value within 5 % of the mean count. The remainder of a random
// byte would make 19 values a third more frequent than the other 60.
TEST(PasswordRules, DrawsAreUniform) {
    constexpr int kDraws = 1'000'000;
    constexpr quint32 kBound = 79;
    std::vector<int> counts(kBound);
    for (int i = 0; i < kDraws; ++i) ++counts[secureBelow(kBound)];
    const double mean = double(kDraws) / kBound;
    for (quint32 v = 0; v < kBound; ++v) EXPECT_NEAR(counts[v], mean, mean * 0.05) << v;

    // The rejection rule itself, on words that a plain remainder would bias: the top words of
    // the 32-bit range are drawn again.
    std::vector<quint32> words = {0xFFFFFFFFu, 0xFFFFFFF0u, 5u};
    size_t next = 0;
    EXPECT_EQ(uniformBelow(79, [&] { return words[next++]; }), 5u);
    EXPECT_EQ(next, 3u);
}

TEST(PasswordRules, ShuffleMovesTheSetCharacters) {
    // The first characters drawn are one per set; after the shuffle the upper-case one is not
    // always first.
    Options o;
    o.length = 8;
    int upperFirst = 0;
    for (int i = 0; i < 400; ++i) upperFirst += makePassword(o, secureBelow)[0].isUpper();
    EXPECT_LT(upperFirst, 300);
    EXPECT_GT(upperFirst, 20);
}

} // namespace password_model_test
