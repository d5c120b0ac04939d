#pragma once
// A short floating message at the bottom of a window (a snack bar). A new message replaces
// the one the window shows.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace FloatingMessage {
// A Material icon shown before the text; in the message's text colour unless `color` is given.
struct LeadingIcon {
    QString name;
    QColor color;
};
// The button after the text (object name "floatingMessageAction"): it closes the message and
// runs `run`.
struct Action {
    QString label;
    std::function<void()> run;
};
// Shows `text` over the window that holds `anchor` for `durationMs`, with an icon before the
// text and a button after it when given; a duration of 0 keeps the message until its button is
// used or another message replaces it. A width above 0 is the message's own (within the
// window), else it is as wide as its text needs. Returns the message widget (object name
// "floatingMessage"), or null when there is no window.
QWidget *show(QWidget *anchor, const QString &text, int durationMs = 4000, std::optional<QColor> background = std::nullopt,
              std::optional<LeadingIcon> icon = std::nullopt, std::optional<Action> action = std::nullopt, int width = 0);
// The text the window of `anchor` shows now, empty when none.
QString current(QWidget *anchor);
} // namespace FloatingMessage
