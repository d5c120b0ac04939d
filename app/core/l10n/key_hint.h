#pragma once
// The keys a hint, tooltip or menu entry shows, written the way this platform binds them. The
// string table keeps its chords in the macOS notation ("⌘S", "⌘⇧T", "⌘+Enter", "⌘1–⌘9"),
// which stays as it is on macOS. Elsewhere Qt's Control is the Ctrl key: "⌘S" reads "Ctrl+S",
// and inside a terminal, where plain Ctrl chords belong to the program, the application's
// colliding chords are Ctrl+Shift ("⌘C" reads "Ctrl+Shift+C"). A screen that binds a key of
// its own shows that binding with of(), so the hint is the key that works.
#include <QKeyCombination>
#include <QKeySequence>
#include <QString>

namespace KeyHint {

// Where a chord is pressed: in an ordinary view, or in a focused terminal (the Linux key rule).
enum class Where { app, terminal };

// A bound key as this platform writes it: "⌘⇧T" on macOS, "Ctrl+Shift+T" elsewhere; Return
// reads Enter.
QString of(const QKeySequence &keys);
QString of(QKeyCombination keys);

// "⌘1–⌘9" on macOS, "Ctrl+1–Ctrl+9" elsewhere.
QString range(QKeyCombination first, QKeyCombination last);

// A text whose chords are written in the macOS notation, with every chord turned into this
// platform's ("Simpan (⌘S)" reads "Simpan (Ctrl+S)" on Linux). On macOS the text is returned
// unchanged.
QString inText(const QString &text, Where where = Where::app);

// The same conversion for the given platform, so both are testable anywhere.
QString inTextFor(const QString &text, Where where, bool macos);
QString ofFor(QKeyCombination keys, bool macos);

} // namespace KeyHint
