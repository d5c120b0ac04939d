#pragma once
// The local terminal's typeface and size, one setting for the whole application, kept under
// `local_terminal_font_v1` as {"size":<real>,"font":"<key>"} (size first, no blanks, the size
// always written with a decimal point). Reading never fails: a value that does not read gives
// none and the caller keeps the defaults (13, "system").
#include <QList>
#include <QString>
#include <optional>

namespace lterm {

struct FontPrefs {
    static constexpr double kMinSize = 8;
    static constexpr double kMaxSize = 28;
    static constexpr double kDefaultSize = 13;
    inline static const QString kKey = QStringLiteral("local_terminal_font_v1");
    inline static const QString kSystem = QStringLiteral("system");

    double size = kDefaultSize;
    QString font = kSystem;

    // The stored text.
    QString toText() const;
    // Not JSON, not an object, or a "size" that is not a number: none. Otherwise the size
    // (absent: 13) clamped to 8..28 and the font's text form, "system" unless it is a key.
    static std::optional<FontPrefs> parse(const QString &text);
    // The size after a key step: 13 for 0, else the size plus the step, clamped.
    static double stepped(double size, int step);
};

// One typeface choice: its key, the fixed name the dialog shows, and the face the font
// provider is asked for (empty for the platform's fixed-pitch font).
struct FontChoice {
    QString key;
    QString name;
    QString face;
};
// The five choices in the dialog's order.
const QList<FontChoice> &fontChoices();
bool isFontKey(const QString &key);

} // namespace lterm
