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
// The same with one action button at the end (object name "floatingMessageAction"); pressing it
// runs `action` once and closes the message.
QWidget *showWithAction(QWidget *anchor, const QString &text, int durationMs, const QString &actionText,
                        std::function<void()> action);
// The text the window of `anchor` shows now, empty when none.
QString current(QWidget *anchor);
} // namespace FloatingMessage
