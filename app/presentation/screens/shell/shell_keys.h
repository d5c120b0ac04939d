#pragma once
// The desktop layout's tab keys. Qt reports the macOS Command key as Control and the Control
// key as Meta, so "primary" below is Command on macOS and Ctrl elsewhere. Linux has no second
// key for the Command meanings: Ctrl+Tab cycles, Ctrl+E opens the switcher and Ctrl+1..9
// jumps (on macOS Control+digit is left alone, as the switcher's key caps say ⌘1).
#include <QString>
#include <Qt>

class CtrlChordOwner;
class QKeyEvent;

namespace ShellKeys {

enum class Action { none, cycleForward, cycleBackward, openSwitcher, jump };

struct Decision {
    Action action = Action::none;
    int jumpTo = 0; // 1..9 for Action::jump
    bool handled() const { return action != Action::none; }
};

// Given a key press (never a repeat or a release; the caller filters those), decides what the
// layout does with it. `text` is the key's label text.
Decision classify(int key, const QString &text, Qt::KeyboardModifiers modifiers);

// The same while a terminal (a CtrlChordOwner) has the focus: nothing for the keys it keeps;
// its Ctrl+Shift chords for the others (Tab cycles forward), else what classify decides.
Decision classifyInTerminal(const CtrlChordOwner &focus, const QKeyEvent &event);

} // namespace ShellKeys
