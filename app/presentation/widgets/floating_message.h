#pragma once
// A short floating message at the bottom of a window (a snack bar). A new message replaces
// the one the window shows.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace FloatingMessage {
// Shows `text` over the window that holds `anchor` for `durationMs`. Returns the message
// widget (object name "floatingMessage"), or null when there is no window.
QWidget *show(QWidget *anchor, const QString &text, int durationMs = 4000, std::optional<QColor> background = std::nullopt);
// The same with a Material icon before the text and a button after it (object name
// "floatingMessageAction") that closes the message and runs `action`; a duration of 0 keeps
// the message until its button is used or another message replaces it.
struct Action {
    QString label;
    std::function<void()> run;
};
QWidget *show(QWidget *anchor, const QString &text, int durationMs, std::optional<QColor> background, const QString &icon,
              std::optional<Action> action = std::nullopt);
// The text the window of `anchor` shows now, empty when none.
QString current(QWidget *anchor);
} // namespace FloatingMessage
