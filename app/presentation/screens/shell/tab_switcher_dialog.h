#pragma once
// The tab switcher: a small modal list of the places open in the desktop layout (Home, the
// tool tabs and the session tabs) to pick one by typing, with the arrows or the mouse. It only
// reports the chosen target; the layout closes it and applies the target.
#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "presentation/screens/shell/nav_item.h"
#include "presentation/widgets/modal_overlay.h"

class FinderFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QScrollArea;

struct SwitchTarget {
    QString label;
    std::optional<QString> subtitle;
    QString icon;
    std::optional<QColor> color;
    int navIndex = 0; // 0 Home, a navigation index for a tool, -1 for a session
    std::optional<int> sessionId;
};

// A session tab as the switcher needs it.
struct SwitchSessionTab {
    int id = 0;
    QString title;
    QString subtitle;
    QString icon;
    QColor color;
};

namespace TabSwitch {
inline constexpr int kNavigationCount = 62;
// Home, then the opened tool tabs (indices below 0, from 62 up or beyond the entries are
// skipped), then the session tabs, each list in tab order.
QList<SwitchTarget> buildTargets(const QList<NavItem> &navItems, const QList<int> &openedTabs,
                                 const QList<SwitchSessionTab> &sessionTabs);
// The place on view: with a session tab active the first target with that session id,
// otherwise the first target without session whose navIndex is `currentIndex`; -1 for none.
int currentPosition(const QList<SwitchTarget> &targets, int currentIndex, std::optional<int> activeSessionId);
// Ctrl+Tab and Ctrl+Shift+Tab: the target `step` away from `currentPos` (counting from 0 when
// it is -1), wrapping; none with fewer than two targets.
std::optional<int> cyclePosition(int count, int currentPos, int step);
// Lower-cased, not trimmed; contained in the label or the subtitle.
QList<SwitchTarget> filterTargets(const QList<SwitchTarget> &targets, const QString &query);
// (highlight + step + n) mod n; the highlight unchanged when n is 0.
int wrapHighlight(int highlight, int step, int n);
} // namespace TabSwitch

class TabSwitcherDialog : public ModalOverlay {
    Q_OBJECT
public:
    TabSwitcherDialog(QWidget *host, QList<SwitchTarget> targets, int currentPos,
                      std::function<void(const SwitchTarget &)> onSelect);

    const QList<SwitchTarget> &filtered() const { return m_filtered; }
    int highlight() const { return m_highlight; }
    QString countText() const;
    // The key-cap text of a row ("⌘1" on macOS, "Ctrl+1" elsewhere), empty when it has none.
    QString rowCap(int position) const;
    bool rowIsActive(int position) const;

    void move(int step);
    void commit();

protected:
    QRect panelGeometry(const QRect &area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void paintHighlight();

    QList<SwitchTarget> m_targets;
    int m_currentPos;
    std::function<void(const SwitchTarget &)> m_onSelect;
    QList<SwitchTarget> m_filtered;
    QString m_query;
    int m_highlight = 0;
    FinderFrame *m_frame = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<QWidget *> m_rows;
};
