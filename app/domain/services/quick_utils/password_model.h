#pragma once
// The password generator's rules, widget-free: the four character sets and their reduced
// forms, the pool, one character of every chosen set in each password, a Fisher–Yates shuffle,
// and the strength in bits. Every draw is uniform below its bound (rejection sampling over
// OpenSSL's RAND_bytes), so no character is favoured.
#include <QString>
#include <QStringList>
#include <functional>

namespace Passwords {

struct Options {
    int length = 16;
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool symbols = true;
    bool excludeAmbiguous = true;
    int count = 5;
};

// A uniform whole number in [0, bound); bound >= 1.
using RandomBelow = std::function<quint32(quint32 bound)>;
// The secure source: RAND_bytes, redrawing values that would bias the remainder.
quint32 secureBelow(quint32 bound);
// The same rejection rule over any source of 32-bit words (tests feed it their own bytes).
quint32 uniformBelow(quint32 bound, const std::function<quint32()> &word);

// The chosen sets, each full or reduced, in the order upper, lower, digits, symbols.
QStringList chosenSets(const Options &o);
QString pool(const Options &o);
double bits(const Options &o);
// The strength text's key and its colour for a number of bits.
const char *strengthKey(double bits);
quint32 strengthColour(double bits);

// One password: a character of every chosen set, the rest from the pool, shuffled.
QString makePassword(const Options &o, const RandomBelow &random);
// A batch of count passwords, or the one text of `qu_pw_pick_min` with no set chosen.
QStringList generate(const Options &o, const RandomBelow &random = secureBelow);

} // namespace Passwords
