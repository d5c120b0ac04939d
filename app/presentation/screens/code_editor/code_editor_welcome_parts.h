#pragma once
// The pieces the welcome view, the explorer's empty state and the open-project sheet are built
// of: the action card, the recent-folder row, the recent row with its close icon and the small
// spaced heading. Rows and cards are buttons: a click anywhere on them is a tap.
#include <QColor>
#include <QString>
#include <functional>

#include "presentation/widgets/kit/layout_button.h"

class QLabel;

// An icon in a tinted box, the title above the subtitle and a forward arrow in the colour.
// Without a tap action it is drawn at 40 % opacity and does not react.
class WelcomeActionCard : public Kit::LayoutButton {
    Q_OBJECT
public:
    // small: the explorer's narrow column.
    enum class Size { large, small };
    WelcomeActionCard(const QString &icon, const QColor &color, const QString &title, const QString &subtitle,
                      std::function<void()> onTap, Size size = Size::large, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }

private:
    QString m_title, m_subtitle;
};

namespace CodeEditorWelcome {

// A folder icon, the last "/" segment above the whole path, a forward arrow (object name
// "ceRecentFolderRow", property "path").
QPushButton *recentFolderRow(const QString &path, const QColor &accent, QWidget *parent = nullptr);

// An icon, the title with an optional line below it, and a small close icon (object name
// "ceRecentClose") returned through `close`.
QPushButton *recentEntryRow(const QString &icon, const QColor &color, const QString &title, const QString &line,
                            QPushButton **close, QWidget *parent = nullptr);

// The small spaced heading of a list ("RECENT PROJECTS", "EXPLORER").
QLabel *heading(const QString &text, QWidget *parent = nullptr);

} // namespace CodeEditorWelcome
