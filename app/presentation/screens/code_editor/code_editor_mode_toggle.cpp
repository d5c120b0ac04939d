#include "presentation/screens/code_editor/code_editor_mode_toggle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/fade.h"
#include "presentation/widgets/kit/label.h"

ModeBtn::ModeBtn(QString label, QString icon, bool active, QColor accent, bool isDark, std::function<void()> onTap, int fadeMs,
                 QWidget *parent)
    : QAbstractButton(parent), m_label(std::move(label)), m_icon(std::move(icon)), m_active(active), m_accent(accent),
      m_dark(isDark), m_fade(new Kit::Fade(this, fadeMs)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(m_label);
    m_fade->setOn(active);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

void ModeBtn::setActive(bool active) {
    m_active = active;
    m_fade->setOn(active);
    update();
}

QSize ModeBtn::sizeHint() const {
    QFont f = Kit::labelFont(10, QFont::Bold);
    return {QFontMetrics(f).horizontalAdvance(m_label) + 11 + 4 + 20, 24};
}

void ModeBtn::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = AppTheme::colors();
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(box, m_fade->blend(QColor(Qt::transparent), AppTheme::withOpacity(m_accent, 0.15)));
    const QColor fg = m_fade->blend(c.secondaryText, m_accent);
    QFont f = Kit::labelFont(10, QFont::Bold);
    const int textW = QFontMetrics(f).horizontalAdvance(m_label);
    const int x = (width() - (11 + 4 + textW)) / 2;
    MaterialIcons::paint(p, QRectF(x, (height() - 11) / 2.0, 11, 11), m_icon, fg);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(x + 15, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

ModeToggle::ModeToggle(EditorMode mode, std::function<void()> onRemote, std::function<void()> onLocal, bool isDark, int fadeMs,
                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ceModeToggle"));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#ceModeToggle { background: %1; border-radius: 10px; border: 1px solid %2; }")
                      .arg(AppTheme::css(isDark ? QColor::fromRgba(CodeEditorTables::kDarkBackground) : c.surfaceContainerLow),
                           AppTheme::css(AppTheme::withOpacity(c.outline, 0.4))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    m_remote = new ModeBtn(AppStrings::of(QStringLiteral("ce_remote")), QStringLiteral("cloud"), mode == EditorMode::remote,
                           QColor::fromRgba(CodeEditorTables::kRemoteAccent), isDark, std::move(onRemote), fadeMs, this);
    m_remote->setObjectName(QStringLiteral("ceModeRemote"));
    m_local = new ModeBtn(AppStrings::of(QStringLiteral("ce_local")), QStringLiteral("computer"), mode == EditorMode::local,
                          QColor::fromRgba(CodeEditorTables::kLocalAccent), isDark, std::move(onLocal), fadeMs, this);
    m_local->setObjectName(QStringLiteral("ceModeLocal"));
    row->addWidget(m_remote);
    row->addWidget(m_local);
}

namespace {
// A row that triggers its action on a click, as a plain menu entry would.
class MenuRow : public QWidget {
public:
    MenuRow(QWidgetAction *action, QMenu *menu) : m_action(action), m_menu(menu) {
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("ceMenuRow"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton || !isEnabled() || !rect().contains(event->position().toPoint())) return;
        m_menu->close();
        m_action->trigger();
    }

private:
    QWidgetAction *m_action;
    QMenu *m_menu;
};
} // namespace

namespace CodeEditorMenu {

QWidgetAction *menuItem(QMenu *menu, const QString &icon, const QString &label, const QColor &color, int height,
                        const MenuIcon &iconLook) {
    auto *action = new QWidgetAction(menu);
    action->setText(label);
    auto *row = new MenuRow(action, menu);
    row->setFixedHeight(height);
    row->setMinimumWidth(200);
    const QColor fg = color.isValid() ? color : AppTheme::colors().onSurface;
    row->setStyleSheet(QStringLiteral("#ceMenuRow { border-radius: 6px; } #ceMenuRow:hover { background: %1; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(fg, 0.08))));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(10);
    const QColor iconColor = iconLook.color.isValid() ? iconLook.color : AppTheme::withOpacity(fg, 0.8);
    layout->addWidget(Kit::iconLabel(icon, iconColor, iconLook.size, row));
    layout->addWidget(Kit::label(label, fg, 12, QFont::Normal, row), 1);
    action->setDefaultWidget(row);
    menu->addAction(action);
    return action;
}

void styleMenu(QMenu *menu) {
    const auto &c = AppTheme::colors();
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 10px; padding: 4px; }"
                       "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }")
            .arg(AppTheme::css(c.dark ? QColor(0x1E2433) : c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
}

} // namespace CodeEditorMenu
