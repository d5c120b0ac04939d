#include "presentation/widgets/terminal/terminal_key_rule.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace TerminalKeyRule {

int digitOf(const QKeyEvent &event) {
    const int key = event.key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return key - Qt::Key_0;
    const quint32 scanCode = event.nativeScanCode();
#if defined(Q_OS_LINUX)
    // X11 and Wayland report XKB key codes: the digit row's 1..9 are 10..18 on every layout.
    if (scanCode >= 10 && scanCode <= 18) return int(scanCode) - 9;
#endif
    if (scanCode == 0) {
        // No key position (test platforms): the US layout's shifted digits.
        static const int shifted[] = {Qt::Key_Exclam,     Qt::Key_At,        Qt::Key_NumberSign,
                                      Qt::Key_Dollar,     Qt::Key_Percent,   Qt::Key_AsciiCircum,
                                      Qt::Key_Ampersand,  Qt::Key_Asterisk,  Qt::Key_ParenLeft};
        for (int i = 0; i < 9; ++i)
            if (shifted[i] == key) return i + 1;
    }
    return 0;
}

AppChord appChord(const QKeyEvent &event) {
#if defined(Q_OS_MACOS)
    Q_UNUSED(event);
    return {};
#else
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier)) return {};
    switch (event.key()) {
    case Qt::Key_K:
    case Qt::Key_P: return {AppKey::palette, 0};
    case Qt::Key_E: return {AppKey::switcher, 0};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {AppKey::cycleTabs, 0};
    case Qt::Key_C: return {AppKey::copy, 0};
    case Qt::Key_V: return {AppKey::paste, 0};
    case Qt::Key_F: return {AppKey::find, 0};
    case Qt::Key_S: return {AppKey::save, 0};
    default: break;
    }
    if (const int digit = digitOf(event)) return {AppKey::jumpToTab, digit};
    return {};
#endif
}

const CtrlChordOwner *focusedOwner() {
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return nullptr;
    if (const auto *own = dynamic_cast<const CtrlChordOwner *>(focus)) return own;
    for (QWidget *w = focus->parentWidget(); w; w = w->parentWidget()) {
        const auto *owner = dynamic_cast<const CtrlChordOwner *>(w);
        if (owner && owner->ownsFocusedDescendants()) return owner;
    }
    return nullptr;
}

} // namespace TerminalKeyRule
