#pragma once
// The workspace's Remote/Local switch (ModeToggle with its two ModeBtn) and the menu row
// (menuItem) the tab menu, the explorer's file menu, the theme picker and the Open menu are built of.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "presentation/screens/code_editor/code_editor_tables.h"

class QMenu;
class QWidgetAction;
namespace Kit {
class Fade;
}

class ModeBtn : public QAbstractButton {
    Q_OBJECT
public:
    ModeBtn(QString label, QString icon, bool active, QColor accent, bool isDark, std::function<void()> onTap, int fadeMs,
            QWidget *parent = nullptr);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label, m_icon;
    bool m_active;
    QColor m_accent;
    bool m_dark;
    Kit::Fade *m_fade;
};

class ModeToggle : public QWidget {
    Q_OBJECT
public:
    ModeToggle(EditorMode mode, std::function<void()> onRemote, std::function<void()> onLocal, bool isDark, int fadeMs = 180,
               QWidget *parent = nullptr);
    ModeBtn *remoteButton() const { return m_remote; }
    ModeBtn *localButton() const { return m_local; }

private:
    ModeBtn *m_remote;
    ModeBtn *m_local;
};

namespace CodeEditorMenu {
// The icon of a menu row: in `color` when valid, else in the label's colour at 80 % opacity.
struct MenuIcon {
    QColor color;
    int size = 14;
};
// One menu row of `height` pixels: the icon, a gap of 10 and the label at size 12 in `color`
// (the scheme's text colour when invalid). Triggering it closes the menu.
QWidgetAction *menuItem(QMenu *menu, const QString &icon, const QString &label, const QColor &color = QColor(), int height = 48,
                        const MenuIcon &iconLook = {});
// The menu's frame: raised surface, rounded corners.
void styleMenu(QMenu *menu);
} // namespace CodeEditorMenu
