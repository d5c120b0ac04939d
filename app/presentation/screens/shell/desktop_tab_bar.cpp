#include "presentation/screens/shell/desktop_tab_bar.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"

namespace TabBar {

QColor tabColor(int navIndex) {
    static const QHash<int, QRgb> colours = {
        {1, 0x3B82F6},  {2, 0x10B981},  {3, 0xF59E0B},  {4, 0x8B5CF6},  {5, 0x06B6D4},  {6, 0x06B6D4},
        {16, 0x6366F1}, {24, 0x8B5CF6}, {25, 0xF59E0B}, {26, 0x10B981}, {27, 0x0EA5E9}, {28, 0x8B5CF6},
        {29, 0xEC4899}, {30, 0x10B981}, {31, 0xE10098}, {32, 0x6366F1}, {33, 0x0D9488}, {34, 0x7C3AED},
        {35, 0xFF2D20}, {36, 0x06B6D4}, {37, 0x10B981}, {44, 0x10B981},
    };
    return QColor(colours.value(navIndex, 0x64748B));
}

QString tabLabel(const QList<NavItem> &items, int navIndex) {
    if (navIndex >= 0 && navIndex < items.size()) return items[navIndex].label;
    return QStringLiteral("Tab %1").arg(navIndex);
}

QString tabIcon(const QList<NavItem> &items, int navIndex) {
    if (navIndex >= 0 && navIndex < items.size()) return items[navIndex].icon;
    return QStringLiteral("apps");
}

QList<MenuEntry> toolTabMenu(const QList<int> &openedTabs, int navIndex) {
    return {
        {QStringLiteral("close"), QStringLiteral("Close"), true},
        {},
        {QStringLiteral("close_others"), QStringLiteral("Close Others"), openedTabs.size() > 1},
        {QStringLiteral("close_right"), QStringLiteral("Close to the Right"),
         !openedTabs.isEmpty() && openedTabs.last() != navIndex},
        {},
        {QStringLiteral("close_all"), QStringLiteral("Close All"), true},
    };
}

QList<MenuEntry> sessionTabMenu(int sessionCount) {
    return {
        {QStringLiteral("close"), QStringLiteral("Close"), true},
        {},
        {QStringLiteral("close_others"), QStringLiteral("Close Others"), sessionCount > 1},
        {},
        {QStringLiteral("close_all"), QStringLiteral("Close All Sessions"), true},
    };
}

QList<int> sessionIdsToClose(const QString &value, const QList<SessionTab> &tabs, int tabId) {
    QList<int> out;
    if (value == QLatin1String("close")) return {tabId};
    for (const SessionTab &t : tabs) {
        if (value == QLatin1String("close_others") && t.id == tabId) continue;
        if (value == QLatin1String("close_others") || value == QLatin1String("close_all")) out << t.id;
    }
    return out;
}

} // namespace TabBar

namespace {

const char *const kToolMime = "application/x-wrenfold-tool-tab";
const char *const kSessionMime = "application/x-wrenfold-session-tab";

// One tab of the strip, tool or session.
class BarTab : public QWidget {
public:
    struct Spec {
        bool session = false;
        int position = 0;
        int key = 0; // navigation index or session id
        QString label;
        QString icon;
        QColor color;
        bool active = false;
        bool wasActive = false; // before this rebuild: the change of look animates from there
        QString kindLabel;      // "DB" / "SSH" for session tabs
    };
    BarTab(Spec spec, std::function<void()> onSelect, std::function<void()> onClose, std::function<void(QPoint)> onMenu,
           std::function<void(int, int)> onReorder, QWidget *parent)
        : QWidget(parent), m_spec(std::move(spec)), m_onSelect(std::move(onSelect)), m_onClose(std::move(onClose)),
          m_onMenu(std::move(onMenu)), m_onReorder(std::move(onReorder)) {
        setObjectName(m_spec.session ? QStringLiteral("sessionTab") : QStringLiteral("toolTab"));
        setProperty("tabKey", m_spec.key);
        setProperty("tabLabel", m_spec.label);
        setProperty("tabActive", m_spec.active);
        setAcceptDrops(true);
        setAttribute(Qt::WA_Hover, true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(TabBar::kHeight);
        const int minW = m_spec.session ? 110 : 100, maxW = m_spec.session ? 200 : 180;
        QFont f = font();
        f.setPointSizeF(8.25);
        const int text = QFontMetrics(f).horizontalAdvance(m_spec.label);
        const int wanted = 10 + 20 + 6 + text + 6 + (m_spec.session ? 26 : 0) + 18 + 8;
        setFixedWidth(qBound(minW, wanted, maxW));
        setToolTip(m_spec.label);
        m_level = m_spec.wasActive ? 1.0 : 0.0;
        if (m_spec.active != m_spec.wasActive) {
            auto *anim = new QVariantAnimation(this);
            anim->setDuration(150);
            anim->setStartValue(m_level);
            anim->setEndValue(m_spec.active ? 1.0 : 0.0);
            QObject::connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_level = v.toReal();
                setProperty("activeLevel", m_level);
                update();
            });
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        }
        setProperty("activeLevel", m_level);
        // A press held still opens the menu, as a secondary click does; the release then
        // selects nothing.
        m_hold.setSingleShot(true);
        m_hold.setInterval(QApplication::styleHints()->mousePressAndHoldInterval());
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
            if (!m_pressPos) return;
            m_pressPos.reset();
            if (m_onMenu) m_onMenu(m_holdAt);
        });
    }
    const Spec &spec() const { return m_spec; }
    QRect closeRect() const { return QRect(width() - 24, (height() - 16) / 2, 16, 16); }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_dragging) p.setOpacity(0.35);
        const QColor col = m_spec.color;
        if (m_level > 0) {
            p.fillRect(rect(), AppTheme::withOpacity(c.surface, m_level));
            p.fillRect(rect(), AppTheme::withOpacity(col, 0.16 * m_level));
            p.fillRect(QRect(0, 0, width(), 3), AppTheme::withOpacity(col, m_level));
        }
        if (!m_spec.active && underMouse()) p.fillRect(rect(), AppTheme::withOpacity(c.onSurface, 0.04));
        p.fillRect(QRect(width() - 1, 0, 1, height()), AppTheme::withOpacity(c.outlineVariant, 0.6));
        // Glyph badge.
        const QRectF badge(10, (height() - 20) / 2.0, 20, 20);
        p.setPen(Qt::NoPen);
        const qreal on = m_spec.session ? 0.24 : 0.22, off = m_spec.session ? 0.08 : 0.07;
        p.setBrush(AppTheme::withOpacity(col, off + (on - off) * m_level));
        p.drawRoundedRect(badge, 5, 5);
        const QColor iconColor = m_spec.active ? col : c.onSurfaceVariant;
        p.drawPixmap(QPointF(badge.left() + 4, badge.top() + 4),
                     MaterialIcons::pixmap(m_spec.icon, m_spec.session ? col : iconColor, 12, devicePixelRatioF()));
        // Label.
        QFont f = font();
        f.setPointSizeF(8.25);
        f.setWeight(m_spec.active ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(m_spec.active ? c.onSurface : c.onSurfaceVariant);
        int right = closeRect().left() - 4;
        if (m_spec.session) {
            QFont kf = f;
            kf.setPointSizeF(6);
            kf.setBold(true);
            const int kw = QFontMetrics(kf).horizontalAdvance(m_spec.kindLabel) + 8;
            const QRectF kind(right - kw, (height() - 13) / 2.0, kw, 13);
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(col, 0.12));
            p.drawRoundedRect(kind, 3, 3);
            p.setFont(kf);
            p.setPen(col);
            p.drawText(kind, Qt::AlignCenter, m_spec.kindLabel);
            right = int(kind.left()) - 4;
            p.setFont(f);
            p.setPen(m_spec.active ? c.onSurface : c.onSurfaceVariant);
        }
        const QRect textRect(int(badge.right()) + 6, 0, right - int(badge.right()) - 6, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(m_spec.label, Qt::ElideRight, textRect.width()));
        // Close cross.
        const QRect cr = closeRect();
        if (m_hoverClose) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(c.onSurface, 0.1));
            p.drawEllipse(cr);
        }
        p.drawPixmap(cr.adjusted(2, 2, -2, -2).topLeft(),
                     MaterialIcons::pixmap(QStringLiteral("close"),
                                           AppTheme::withOpacity(c.onSurfaceVariant, m_spec.active ? 0.95 : 0.55), 12,
                                           devicePixelRatioF()));
        if (m_dropHover) {
            p.setOpacity(1);
            p.fillRect(QRect(0, 0, 2, height()), c.primary);
        }
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton) {
            m_pressPos = e->position().toPoint();
            m_holdAt = e->globalPosition().toPoint();
            m_hold.start();
        } else {
            m_pressPos.reset();
            m_hold.stop();
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        const bool overClose = closeRect().contains(e->position().toPoint());
        if (overClose != m_hoverClose) {
            m_hoverClose = overClose;
            update();
        }
        if (!m_pressPos || !(e->buttons() & Qt::LeftButton)) return;
        if ((e->position().toPoint() - *m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
        m_hold.stop();
        startDrag(*m_pressPos);
        m_pressPos.reset();
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        const QPoint pos = e->position().toPoint();
        m_hold.stop();
        if (e->button() == Qt::RightButton) {
            if (m_onMenu) m_onMenu(e->globalPosition().toPoint());
            return;
        }
        if (e->button() != Qt::LeftButton || !m_pressPos) return;
        m_pressPos.reset();
        if (!rect().contains(pos)) return;
        if (closeRect().contains(pos)) {
            if (m_onClose) m_onClose();
        } else if (m_onSelect) {
            m_onSelect();
        }
    }
    void leaveEvent(QEvent *) override {
        m_hoverClose = false;
        update();
    }
    void dragEnterEvent(QDragEnterEvent *e) override {
        const char *mime = m_spec.session ? kSessionMime : kToolMime;
        if (!e->mimeData()->hasFormat(QString::fromLatin1(mime))) return e->ignore();
        const int from = e->mimeData()->data(QString::fromLatin1(mime)).toInt();
        if (from == m_spec.position) return e->ignore();
        m_dropHover = true;
        update();
        e->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override {
        m_dropHover = false;
        update();
    }
    void dropEvent(QDropEvent *e) override {
        m_dropHover = false;
        update();
        const char *mime = m_spec.session ? kSessionMime : kToolMime;
        const int from = e->mimeData()->data(QString::fromLatin1(mime)).toInt();
        e->acceptProposedAction();
        if (m_onReorder) {
            auto reorder = m_onReorder;
            const int to = m_spec.position;
            // The strip is rebuilt by the reorder; let the drag finish first.
            QMetaObject::invokeMethod(
                qApp, [reorder, from, to] { reorder(from, to); }, Qt::QueuedConnection);
        }
    }

private:
    void startDrag(const QPoint &hotSpot) {
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(m_spec.session ? kSessionMime : kToolMime), QByteArray::number(m_spec.position));
        QPixmap image = grab();
        const int maxW = m_spec.session ? 220 : 200;
        if (image.width() / image.devicePixelRatio() > maxW)
            image = image.copy(0, 0, int(maxW * image.devicePixelRatio()), image.height());
        QPixmap faded(image.size());
        faded.setDevicePixelRatio(image.devicePixelRatio());
        faded.fill(Qt::transparent);
        {
            QPainter p(&faded);
            p.setOpacity(0.9);
            p.drawPixmap(0, 0, image);
        }
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(faded);
        drag->setHotSpot(QPoint(qMin(hotSpot.x(), maxW), hotSpot.y()));
        m_dragging = true;
        update();
        QPointer<BarTab> self(this);
        drag->exec(Qt::MoveAction);
        if (self) {
            m_dragging = false;
            update();
        }
    }

    Spec m_spec;
    std::function<void()> m_onSelect, m_onClose;
    std::function<void(QPoint)> m_onMenu;
    std::function<void(int, int)> m_onReorder;
    std::optional<QPoint> m_pressPos;
    QTimer m_hold;
    QPoint m_holdAt;
    qreal m_level = 0; // 0 plain .. 1 active
    bool m_hoverClose = false, m_dropHover = false, m_dragging = false;
};

QMenu *buildMenu(QWidget *parent, const QList<TabBar::MenuEntry> &entries, std::function<void(const QString &)> dispatch) {
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("tabContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto &c = AppTheme::colors();
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 10px; padding: 4px; }"
                                       "QMenu::item { padding: 8px 18px; border-radius: 6px; min-height: 20px; }"
                                       "QMenu::item:selected { background: %3; }"
                                       "QMenu::item:disabled { color: %4; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 4px 6px; }")
                            .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant),
                                 AppTheme::css(AppTheme::withOpacity(c.primary, 0.12)),
                                 AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.3))));
    for (const TabBar::MenuEntry &e : entries) {
        if (e.value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        // No key hint beside "close": no key closes a tool tab.
        QAction *a = menu->addAction(Kit::buttonText(e.text));
        a->setObjectName(e.value);
        a->setData(e.value);
        a->setEnabled(e.enabled);
        // The closing-everything entries carry the error colour (a menu item's text colour
        // cannot be set on its own, so the mark goes on its glyph).
        if (e.value == QLatin1String("close_all"))
            a->setIcon(MaterialIcons::icon(QStringLiteral("clear_all"), AppTheme::colors().error, 16));
        QObject::connect(a, &QAction::triggered, menu, [dispatch, value = e.value] { dispatch(value); });
    }
    return menu;
}

} // namespace

DesktopTabBar::DesktopTabBar(DesktopTabBarActions actions, QWidget *indicators, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_indicators(indicators) {
    setObjectName(QStringLiteral("desktopTabBar"));
    setFixedHeight(TabBar::kHeight + 1);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 1);
    h->setSpacing(0);
    auto *home = new QToolButton(this);
    home->setObjectName(QStringLiteral("tabBarHome"));
    home->setToolTip(QStringLiteral("Home"));
    home->setFixedSize(40, TabBar::kHeight);
    home->setAutoRaise(true);
    connect(home, &QToolButton::clicked, this, [this] {
        if (m_actions.onHome) m_actions.onHome();
    });
    m_home = home;
    h->addWidget(home);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("tabBarScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFixedHeight(TabBar::kHeight);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    h->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);
    auto *overflow = new QToolButton(this);
    overflow->setObjectName(QStringLiteral("tabBarOverflow"));
    overflow->setToolTip(tr_("tabbar_open_tabs"));
    overflow->setFixedSize(26, TabBar::kHeight);
    overflow->setAutoRaise(true);
    overflow->setFocusPolicy(Qt::NoFocus);
    overflow->hide();
    connect(overflow, &QToolButton::clicked, this, [this] { showOverflowMenu(); });
    m_overflow = overflow;
    h->addWidget(overflow);
    if (m_indicators) {
        m_indicators->setParent(this);
        h->addWidget(m_indicators);
        h->addSpacing(10);
    }
    rebuildTabs();
}

void DesktopTabBar::setInput(const DesktopTabBarInput &input) {
    m_previous = m_input;
    m_input = input;
    rebuildTabs();
    m_previous = m_input;
}

void DesktopTabBar::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.fillRect(rect(), AppTheme::withOpacity(c.surfaceContainerLow, 0.92));
    p.fillRect(QRect(0, height() - 1, width(), 1), c.outlineVariant);
}

void DesktopTabBar::rebuildTabs() {
    const auto &c = AppTheme::colors();
    // Without a change of input (a theme rebuild) nothing animates.
    const DesktopTabBarInput &previous = m_previous;
    auto *home = static_cast<QToolButton *>(m_home);
    const bool homeActive = m_input.homeActive;
    home->setIcon(MaterialIcons::icon(QStringLiteral("home"), homeActive ? c.primary : c.onSurfaceVariant, 18));
    home->setProperty("homeActive", homeActive);
    home->setStyleSheet(
        homeActive
            ? QStringLiteral("QToolButton { background: %1; border: none; border-bottom: 2px solid %2; border-radius: 0; }")
                  .arg(AppTheme::css(c.surface), AppTheme::css(c.primary))
            : QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 0; }"));
    if (m_indicators) m_indicators->setVisible(!homeActive);

    const int scrollX = m_scroll->horizontalScrollBar()->value();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tabBarRow"));
    row->setAutoFillBackground(false);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_toolTabs.clear();
    m_sessionTabs.clear();
    m_activeTab = nullptr;
    for (int p = 0; p < m_input.openedTabs.size(); ++p) {
        const int n = m_input.openedTabs[p];
        BarTab::Spec spec;
        spec.position = p;
        spec.key = n;
        spec.label = TabBar::tabLabel(m_input.navItems, n);
        spec.icon = TabBar::tabIcon(m_input.navItems, n);
        spec.color = TabBar::tabColor(n);
        spec.active = n == m_input.currentIndex && !m_input.activeSessionId;
        spec.wasActive = previous.openedTabs.contains(n) && n == previous.currentIndex && !previous.activeSessionId;
        auto *tab = new BarTab(
            spec,
            [this, n] {
                if (m_actions.onSelectTab) m_actions.onSelectTab(n);
            },
            [this, n] {
                if (m_actions.onCloseTab) m_actions.onCloseTab(n);
            },
            [this, n](QPoint at) { showToolTabMenu(n, at); },
            [this](int from, int to) {
                if (m_actions.onReorderTabs) m_actions.onReorderTabs(from, to);
            },
            row);
        h->addWidget(tab);
        m_toolTabs << tab;
        if (spec.active) m_activeTab = tab;
    }
    if (!m_input.openedTabs.isEmpty() && !m_input.sessionTabs.isEmpty()) {
        auto *sep = new QWidget(row);
        sep->setObjectName(QStringLiteral("tabBarSeparator"));
        sep->setFixedSize(9, TabBar::kHeight);
        auto *line = new QWidget(sep);
        line->setGeometry(4, (TabBar::kHeight - 20) / 2, 1, 20);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.outlineVariant)));
        h->addWidget(sep);
    }
    for (int p = 0; p < m_input.sessionTabs.size(); ++p) {
        const SessionTab &t = m_input.sessionTabs[p];
        BarTab::Spec spec;
        spec.session = true;
        spec.position = p;
        spec.key = t.id;
        spec.label = t.label;
        spec.icon = t.icon;
        spec.color = t.color;
        spec.active = m_input.activeSessionId == t.id;
        spec.wasActive = previous.activeSessionId == t.id;
        spec.kindLabel = t.kind == SessionTabs::kDb ? QStringLiteral("DB") : QStringLiteral("SSH");
        const int id = t.id;
        auto *tab = new BarTab(
            spec,
            [this, id] {
                if (m_actions.onSelectSession) m_actions.onSelectSession(id);
            },
            [this, id] {
                if (m_actions.onCloseSession) m_actions.onCloseSession(id);
            },
            [this, id](QPoint at) { showSessionTabMenu(id, at); },
            [this](int from, int to) {
                if (m_actions.onReorderSessions) m_actions.onReorderSessions(from, to);
            },
            row);
        tab->setToolTip(t.label + QLatin1Char('\n') + t.subtitle);
        h->addWidget(tab);
        m_sessionTabs << tab;
        if (spec.active) m_activeTab = tab;
    }
    h->addStretch(1);
    row->adjustSize();
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(row);
    row->setAutoFillBackground(false);
    if (old) old->deleteLater();
    m_row = row;
    static_cast<QToolButton *>(m_overflow)->setIcon(MaterialIcons::icon(QStringLiteral("expand_more"), c.onSurfaceVariant, 18));
    for (QWidget *tab : allTabs()) {
        QSizePolicy keep = tab->sizePolicy();
        keep.setRetainSizeWhenHidden(true); // a tab out of view keeps its place in the row
        tab->setSizePolicy(keep);
    }
    m_row->layout()->activate();
    scrollTo(scrollX);
    revealActiveTab();
}

void DesktopTabBar::revealActiveTab() {
    if (!m_row) return;
    m_row->layout()->activate(); // the tabs' places, before the row is first shown
    int offset = m_scroll->horizontalScrollBar()->value();
    if (m_activeTab) {
        const int view = m_scroll->viewport()->width();
        const int left = m_activeTab->x(), right = m_activeTab->x() + m_activeTab->width();
        if (left < offset)
            offset = left;
        else if (right > offset + view)
            offset = right - view;
    }
    scrollTo(offset);
}

void DesktopTabBar::scrollTo(int offset) {
    if (!m_row) return;
    const QList<QWidget *> tabs = allTabs();
    const int content = tabs.isEmpty() ? 0 : tabs.last()->x() + tabs.last()->width();
    int view = m_scroll->viewport()->width();
    const bool overflows = content > view;
    // The room the overflow button takes is known once it shows: measure the view again.
    if (m_overflow->isVisibleTo(this) != overflows) {
        m_overflow->setVisible(overflows);
        layout()->activate();
        view = m_scroll->viewport()->width();
    }
    // Room after the last tab, so that any tab can start the view.
    m_row->resize(overflows ? content + view : std::max(content, 1), TabBar::kHeight);
    m_row->layout()->activate();
    // The view starts at a tab's left edge: the first at or right of the offset, and none
    // later than needed to show the last tab.
    const int wanted = overflows ? std::min(offset, content - view) : 0;
    int start = 0;
    for (QWidget *t : tabs)
        if (t->x() >= wanted) {
            start = t->x();
            break;
        }
    m_scroll->horizontalScrollBar()->setValue(start);
    const int shown = m_scroll->horizontalScrollBar()->value();
    for (QWidget *t : tabs) t->setVisible(t->x() >= shown && t->x() + t->width() <= shown + view);
}

bool DesktopTabBar::eventFilter(QObject *watched, QEvent *event) {
    // The view's width settles after the strip's own layout (a hidden strip resizes late):
    // place the tabs again for the width it has now.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_row && !m_placing) {
        m_placing = true;
        revealActiveTab();
        m_placing = false;
        return false;
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && m_row) {
        // The wheel steps one tab either way.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        if (step == 0) return true;
        const int offset = m_scroll->horizontalScrollBar()->value();
        const QList<QWidget *> tabs = allTabs();
        int target = offset;
        if (step < 0) {
            for (QWidget *t : tabs)
                if (t->x() > offset) {
                    target = t->x();
                    break;
                }
        } else {
            for (QWidget *t : tabs)
                if (t->x() < offset) target = t->x();
        }
        scrollTo(target);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QMenu *DesktopTabBar::showOverflowMenu() {
    QList<TabBar::MenuEntry> entries;
    QMenu *menu = buildMenu(this, entries, [](const QString &) {});
    menu->setObjectName(QStringLiteral("tabBarOverflowMenu"));
    for (int p = 0; p < m_input.openedTabs.size(); ++p) {
        const int n = m_input.openedTabs[p];
        QAction *a = menu->addAction(MaterialIcons::icon(TabBar::tabIcon(m_input.navItems, n), TabBar::tabColor(n), 16),
                                     Kit::buttonText(TabBar::tabLabel(m_input.navItems, n)));
        a->setCheckable(true);
        a->setChecked(!m_input.homeActive && !m_input.activeSessionId && n == m_input.currentIndex);
        connect(a, &QAction::triggered, this, [this, n] {
            if (m_actions.onSelectTab) m_actions.onSelectTab(n);
        });
    }
    if (!m_input.openedTabs.isEmpty() && !m_input.sessionTabs.isEmpty()) menu->addSeparator();
    for (const SessionTab &t : m_input.sessionTabs) {
        QAction *a = menu->addAction(MaterialIcons::icon(t.icon, t.color, 16), Kit::buttonText(t.label));
        a->setCheckable(true);
        a->setChecked(m_input.activeSessionId == t.id);
        const int id = t.id;
        connect(a, &QAction::triggered, this, [this, id] {
            if (m_actions.onSelectSession) m_actions.onSelectSession(id);
        });
    }
    menu->popup(m_overflow->mapToGlobal(QPoint(m_overflow->width(), m_overflow->height())) - QPoint(menu->sizeHint().width(), 0));
    return menu;
}

void DesktopTabBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    revealActiveTab();
}

QMenu *DesktopTabBar::showToolTabMenu(int navIndex, const QPoint &globalPos) {
    QMenu *menu = buildMenu(
        this, TabBar::toolTabMenu(m_input.openedTabs, navIndex),
        [this, navIndex](const QString &v) { dispatchToolMenu(v, navIndex); });
    menu->popup(globalPos - QPoint(80, 0));
    return menu;
}

QMenu *DesktopTabBar::showSessionTabMenu(int sessionId, const QPoint &globalPos) {
    QMenu *menu = buildMenu(
        this, TabBar::sessionTabMenu(int(m_input.sessionTabs.size())),
        [this, sessionId](const QString &v) { dispatchSessionMenu(v, sessionId); });
    menu->popup(globalPos - QPoint(80, 0));
    return menu;
}

void DesktopTabBar::dispatchToolMenu(const QString &value, int navIndex) {
    if (value == QLatin1String("close") && m_actions.onCloseTab)
        m_actions.onCloseTab(navIndex);
    else if (value == QLatin1String("close_others") && m_actions.onCloseOthers)
        m_actions.onCloseOthers(navIndex);
    else if (value == QLatin1String("close_right") && m_actions.onCloseToRight)
        m_actions.onCloseToRight(navIndex);
    else if (value == QLatin1String("close_all") && m_actions.onCloseAll)
        m_actions.onCloseAll();
}

void DesktopTabBar::dispatchSessionMenu(const QString &value, int sessionId) {
    const QList<int> ids = TabBar::sessionIdsToClose(value, m_input.sessionTabs, sessionId);
    auto close = m_actions.onCloseSession;
    if (!close) return;
    for (int id : ids) close(id);
}
