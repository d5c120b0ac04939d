#pragma once
// A short floating message at the bottom of a window (a snack bar). A new message replaces
// the one the window shows.
#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace FloatingMessage {
// A Material icon shown before the text.
struct LeadingIcon {
    QString name;
    QColor color;
};
// Shows `text` over the window that holds `anchor` for `durationMs`. Returns the message
// widget (object name "floatingMessage"), or null when there is no window.
QWidget *show(QWidget *anchor, const QString &text, int durationMs = 4000, std::optional<QColor> background = std::nullopt,
              std::optional<LeadingIcon> icon = std::nullopt);
// The text the window of `anchor` shows now, empty when none.
QString current(QWidget *anchor);
} // namespace FloatingMessage
