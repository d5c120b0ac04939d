#include "core/l10n/key_hint.h"

namespace KeyHint {
namespace {

constexpr bool kMacOs =
#if defined(Q_OS_MACOS)
    true;
#else
    false;
#endif

// The key a chord of the macOS notation names at `i`, with its length; Key_unknown when none.
Qt::Key keyAt(const QString &text, qsizetype i, qsizetype *length) {
    *length = 0;
    if (i >= text.size()) return Qt::Key_unknown;
    for (const auto &[word, key] : {std::pair{QLatin1String("Enter"), Qt::Key_Return}, std::pair{QLatin1String("Tab"), Qt::Key_Tab},
                                    std::pair{QLatin1String("Esc"), Qt::Key_Escape}}) {
        if (QStringView(text).mid(i).startsWith(word)) {
            *length = word.size();
            return key;
        }
    }
    const QChar ch = text.at(i);
    *length = 1;
    if (ch >= u'A' && ch <= u'Z') return Qt::Key(Qt::Key_A + (ch.unicode() - u'A'));
    if (ch >= u'a' && ch <= u'z') return Qt::Key(Qt::Key_A + (ch.unicode() - u'a'));
    if (ch >= u'0' && ch <= u'9') return Qt::Key(Qt::Key_0 + (ch.unicode() - u'0'));
    switch (ch.unicode()) {
    case u'↵': return Qt::Key_Return;
    case u'+': return Qt::Key_Plus;
    case u'-': return Qt::Key_Minus;
    case u'=': return Qt::Key_Equal;
    case u'/': return Qt::Key_Slash;
    case u'↑': return Qt::Key_Up;
    case u'↓': return Qt::Key_Down;
    case u'←': return Qt::Key_Left;
    case u'→': return Qt::Key_Right;
    default: *length = 0; return Qt::Key_unknown;
    }
}

QString modifierNames(Qt::KeyboardModifiers mods, bool macos) {
    QString out;
    if (macos) {
        // The order of the table's texts: "⌘⇧T".
        if (mods & Qt::MetaModifier) out += u'⌃';
        if (mods & Qt::ControlModifier) out += u'⌘';
        if (mods & Qt::AltModifier) out += u'⌥';
        if (mods & Qt::ShiftModifier) out += u'⇧';
        return out;
    }
    if (mods & Qt::ControlModifier) out += QStringLiteral("Ctrl+");
    if (mods & Qt::ShiftModifier) out += QStringLiteral("Shift+");
    if (mods & Qt::AltModifier) out += QStringLiteral("Alt+");
    if (mods & Qt::MetaModifier) out += QStringLiteral("Meta+");
    return out;
}

QString keyName(Qt::Key key, bool macos) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return macos ? QStringLiteral("↵") : QStringLiteral("Enter");
    case Qt::Key_unknown: return {};
    default: return QKeySequence(key).toString(QKeySequence::PortableText);
    }
}

} // namespace

QString ofFor(QKeyCombination keys, bool macos) {
    const QString mods = modifierNames(keys.keyboardModifiers() & ~Qt::KeypadModifier, macos);
    const QString key = keyName(keys.key(), macos);
    // A lone modifier ("Ctrl + click") has no joining sign left over.
    if (key.isEmpty() && mods.endsWith(u'+')) return mods.chopped(1);
    return mods + key;
}

QString of(QKeyCombination keys) { return ofFor(keys, kMacOs); }

QString of(const QKeySequence &keys) {
    QStringList parts;
    for (int i = 0; i < keys.count(); ++i) parts << of(keys[i]);
    return parts.join(QStringLiteral(", "));
}

QString range(QKeyCombination first, QKeyCombination last) { return of(first) + u'–' + of(last); }

QString inTextFor(const QString &text, Where where, bool macos) {
    if (macos || !text.contains(u'⌘')) return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != u'⌘') {
            out += text.at(i++);
            continue;
        }
        Qt::KeyboardModifiers mods = Qt::ControlModifier;
        ++i;
        for (; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            if (ch == u'⇧') mods |= Qt::ShiftModifier;
            else if (ch == u'⌥') mods |= Qt::AltModifier;
            else if (ch == u'⌃') mods |= Qt::MetaModifier;
            else break;
        }
        qsizetype length = 0;
        // "⌘+Enter": the plus joins; "⌘+ / ⌘-": the plus is the key.
        if (i < text.size() && text.at(i) == u'+') {
            qsizetype after = 0;
            if (keyAt(text, i + 1, &after) != Qt::Key_unknown) ++i;
        }
        const Qt::Key key = keyAt(text, i, &length);
        i += length;
        if (where == Where::terminal && key != Qt::Key_unknown) mods |= Qt::ShiftModifier;
        out += ofFor(QKeyCombination(mods, key), false);
    }
    return out;
}

QString inText(const QString &text, Where where) { return inTextFor(text, where, kMacOs); }

} // namespace KeyHint
