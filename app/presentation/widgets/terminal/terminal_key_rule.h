#pragma once
// The Linux key rule of terminal views. In a focused terminal every Ctrl chord reaches the
// program (Ctrl+C interrupts, Ctrl+E, Ctrl+K, Ctrl+P are readline keys), except the chords the
// screen hosting the view binds itself. The application's own shortcuts that would collide are
// reached there with Ctrl+Shift+<key>, the Linux terminal convention: copy C, paste V, palette
// K and P, switcher E, tab jump 1..9, tab cycle Tab (forward), a screen's find F and save S.
// Not Super: desktops keep that key for themselves. On macOS the application's chords use Cmd
// and never collide, so the rule reads nothing there.
//
// The application's key filters ask one question of the focused widget, keepsKey(); a widget
// answers it by deriving from CtrlChordOwner.
#include <Qt>

class QKeyEvent;

class CtrlChordOwner {
public:
    virtual ~CtrlChordOwner() = default;
    // True when the key press belongs to the widget or to the screen that hosts it: the
    // application's filters then leave it alone.
    virtual bool keepsKey(const QKeyEvent &event) const = 0;
    // True when the question also goes to this widget while the focus is in one of its children
    // (a screen whose text field is an editor inside it); a terminal view answers only for itself.
    virtual bool ownsFocusedDescendants() const { return false; }
};

namespace TerminalKeyRule {

enum class AppKey { none, palette, switcher, cycleTabs, jumpToTab, copy, paste, find, save };

struct AppChord {
    AppKey key = AppKey::none;
    int tab = 0; // 1..9 for jumpToTab
    bool isNone() const { return key == AppKey::none; }
};

// What a Ctrl+Shift chord means to the application under the rule; none for every other key.
AppChord appChord(const QKeyEvent &event);

// The digit 1..9 of a key by its place on the keyboard, or 0: with Shift a US layout reports
// "!" for 1, "@" for 2, and so on.
int digitOf(const QKeyEvent &event);

// The focused widget when it is a CtrlChordOwner, else its nearest ancestor that owns its
// focused descendants, else null.
const CtrlChordOwner *focusedOwner();

} // namespace TerminalKeyRule
