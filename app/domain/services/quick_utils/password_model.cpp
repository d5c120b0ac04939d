#include "domain/services/quick_utils/password_model.h"

#include <openssl/rand.h>

#include <cmath>

#include "core/l10n/app_strings.h"

namespace Passwords {

namespace {
const QString kPwUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kPwUpperReduced = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
const QString kPwLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kPwLowerReduced = QStringLiteral("abcdefghjkmnpqrstuvwxyz");
const QString kPwDigits = QStringLiteral("0123456789");
const QString kPwDigitsReduced = QStringLiteral("23456789");
const QString kPwSymbols = QStringLiteral("!@#$%^&*-_=+[]{}|;:,.<>?");

quint32 pwSecureWord() {
    quint32 w = 0;
    // RAND_bytes fails only when the system cannot seed it; there is no sound password then.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(&w), sizeof w) != 1) qFatal("RAND_bytes failed");
    return w;
}
} // namespace

quint32 uniformBelow(quint32 bound, const std::function<quint32()> &word) {
    // Accept only words below the largest multiple of bound; the remainder is then uniform.
    const quint64 range = quint64(1) << 32;
    const quint64 limit = range - range % bound;
    for (;;) {
        const quint32 w = word();
        if (w < limit) return w % bound;
    }
}

quint32 secureBelow(quint32 bound) { return uniformBelow(bound, pwSecureWord); }

QStringList chosenSets(const Options &o) {
    QStringList sets;
    if (o.upper) sets << (o.excludeAmbiguous ? kPwUpperReduced : kPwUpper);
    if (o.lower) sets << (o.excludeAmbiguous ? kPwLowerReduced : kPwLower);
    if (o.digits) sets << (o.excludeAmbiguous ? kPwDigitsReduced : kPwDigits);
    if (o.symbols) sets << kPwSymbols;
    return sets;
}

QString pool(const Options &o) { return chosenSets(o).join(QString()); }

double bits(const Options &o) {
    const qsizetype size = pool(o).size();
    return size == 0 ? 0.0 : o.length * std::log2(double(size));
}

const char *strengthKey(double b) {
    if (b < 28) return "qu_pw_very_weak";
    if (b < 36) return "qu_pw_weak";
    if (b < 60) return "qu_pw_medium";
    if (b < 96) return "qu_pw_strong";
    return "qu_pw_very_strong";
}

quint32 strengthColour(double b) {
    if (b < 36) return 0xFFEF4444;
    if (b < 60) return 0xFFF59E0B;
    if (b < 96) return 0xFF10B981;
    return 0xFF6366F1;
}

QString makePassword(const Options &o, const RandomBelow &random) {
    const QStringList sets = chosenSets(o);
    const QString all = sets.join(QString());
    QString chars;
    chars.reserve(o.length);
    for (const QString &set : sets) chars.append(set[random(quint32(set.size()))]);
    while (chars.size() < o.length) chars.append(all[random(quint32(all.size()))]);
    for (qsizetype i = chars.size() - 1; i > 0; --i) {
        const qsizetype j = qsizetype(random(quint32(i + 1)));
        std::swap(chars[i], chars[j]);
    }
    return chars;
}

QStringList generate(const Options &o, const RandomBelow &random) {
    if (pool(o).isEmpty()) return {tr_("qu_pw_pick_min")};
    QStringList out;
    out.reserve(o.count);
    for (int i = 0; i < o.count; ++i) out << makePassword(o, random);
    return out;
}

} // namespace Passwords
