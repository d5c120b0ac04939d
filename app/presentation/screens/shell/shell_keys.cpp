#include "presentation/screens/shell/shell_keys.h"

#include <QKeyEvent>

#include "presentation/widgets/terminal/terminal_key_rule.h"

namespace ShellKeys {

Decision classify(int key, const QString &text, Qt::KeyboardModifiers modifiers) {
    // Command: Qt's Control (the Command key on macOS). The Control key of a Mac keyboard is Qt's
    // Meta; elsewhere it is the same Ctrl key as the primary modifier.
    const bool command = modifiers & Qt::ControlModifier;
#if defined(Q_OS_MACOS)
    const bool control = modifiers & Qt::MetaModifier;
#else
    const bool control = command;
#endif
    if (!command && !control) return {};
    const bool shift = modifiers & Qt::ShiftModifier;
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && control)
        return {shift || key == Qt::Key_Backtab ? Action::cycleBackward : Action::cycleForward, 0};
    if (key == Qt::Key_E) return {Action::openSwitcher, 0};
#if defined(Q_OS_MACOS)
    const bool digitChord = command && !control;
#else
    const bool digitChord = command;
#endif
    if (digitChord && key >= Qt::Key_1 && key <= Qt::Key_9) {
        Q_UNUSED(text);
        return {Action::jump, key - Qt::Key_0};
    }
    return {};
}

Decision classifyInTerminal(const CtrlChordOwner &focus, const QKeyEvent &event) {
    if (focus.keepsKey(event)) return {};
    const TerminalKeyRule::AppChord chord = TerminalKeyRule::appChord(event);
    switch (chord.key) {
    case TerminalKeyRule::AppKey::switcher: return {Action::openSwitcher, 0};
    case TerminalKeyRule::AppKey::cycleTabs: return {Action::cycleForward, 0};
    case TerminalKeyRule::AppKey::jumpToTab: return {Action::jump, chord.tab};
    case TerminalKeyRule::AppKey::none: return classify(event.key(), event.text(), event.modifiers());
    default: return {}; // the palette, copy, paste, find and save are not the layout's
    }
}

} // namespace ShellKeys
