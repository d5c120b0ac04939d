#pragma once
// The strip of on-screen keys under a connected remote terminal (the SSH terminal's panes, a
// vibe session): Escape, Tab, control
// chords, arrows, paging, a few symbols, a latching Ctrl, Paste and Hide. A key writes its
// bytes straight to the session's shell (not through the emulator) and hands the focus back to
// the terminal, also when it sent nothing.
//
// With Ctrl latched, any key but Ctrl and Hide sends the control code of its label's first
// character (upper-cased, "A".."_" only) instead of its own bytes and releases the latch: so
// Ctrl then "C-d" sends 0x03 and Ctrl then "PgUp" 0x10. Paste sends the clipboard's text as it
// is, without bracketed-paste markers, and nothing when the clipboard holds no text. Hide asks
// the input method to hide an on-screen keyboard and keeps the latch.
//
// Two looks: the SSH pane's keys wrap onto more rows where the pane is narrow; the vibe
// session's keep one row that scrolls sideways.
#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class SshTerminalSession;

namespace SpecialKeys {

// The labels in their order on the strip.
const QStringList &labels();

// What one tap does.
struct Tap {
    enum class Action { none, send, paste, hide };
    Action action = Action::none;
    QByteArray bytes; // for send
};
// The tap of `label`, updating the latch.
Tap tap(const QString &label, bool &ctrlLatched);

} // namespace SpecialKeys

class SpecialKeyBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    enum class Look { wrapping, scrollingRow };
    using Send = std::function<void(const QByteArray &)>;

    SpecialKeyBar(SshTerminalSession *session, QWidget *focusTarget, QWidget *parent = nullptr);
    SpecialKeyBar(Send send, QWidget *focusTarget, Look look, QWidget *parent = nullptr);

    bool ctrlLatched() const { return m_ctrlLatched; }
    // The action of one key, as a tap runs it.
    void onKey(const QString &label);
    QPushButton *keyButton(const QString &label) const { return m_buttons.value(label); }

private:
    void build(Look look);
    void sendRaw(const QByteArray &bytes);
    void restyle();

    Send m_send;
    QPointer<QWidget> m_focusTarget;
    bool m_ctrlLatched = false;
    QHash<QString, QPushButton *> m_buttons;
};
