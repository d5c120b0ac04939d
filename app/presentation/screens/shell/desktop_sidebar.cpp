#include "presentation/screens/shell/desktop_sidebar.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/key_hint.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/menu_management_screen.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/route_stack.h"

namespace Sidebar {

const QList<SidebarSection> &sections() {
    static const QList<SidebarSection> list = {
        {std::nullopt, {0}},
        {QStringLiteral("CORE TOOLS"), {1, 44, 2, 3, 4, 26, 56, 60, 31, 17, 50, 51, 58, 52, 54, 47, 8, 57}},
        {QStringLiteral("VIBE CODING"), {45, 24, 25, 16, 27, 33}},
        {QStringLiteral("DEVOPS"), {55, 59, 61, 37, 38, 41, 19, 28}},
        {QStringLiteral("DATABASE"), {35, 36, 5, 6, 18, 42, 49}},
        {QStringLiteral("DATA & FILES"), {32, 30, 29}},
        {QStringLiteral("PRODUCTIVITY"), {46, 7, 9, 39, 43, 53}},
        {QStringLiteral("UTILITIES"), {34, 48, 14, 15}},
        {QStringLiteral("DISCOVER"), {20, 21}},
        {QStringLiteral("APP"), {22, 23}},
    };
    return list;
}

bool passes(const QList<NavItem> &items, int index, const VisibleFn &visible) {
    if (index < 0 || index >= items.size()) return false;
    const QString &id = items[index].id;
    return id.isEmpty() || !visible || visible(id);
}

QList<int> searchMatches(const QList<NavItem> &items, const QString &query, const VisibleFn &visible) {
    QList<int> out;
    for (int i = 0; i < items.size(); ++i) {
        if (!passes(items, i, visible)) continue;
        if (items[i].label.toLower().contains(query) || items[i].id.toLower().contains(query)) out << i;
    }
    return out;
}

QList<Row> sectionRows(const QList<NavItem> &items, bool collapsed, const VisibleFn &visible) {
    QList<Row> out;
    for (const SidebarSection &s : sections()) {
        bool any = false;
        for (int i : s.indices) any = any || passes(items, i, visible);
        if (s.title && !collapsed && any) out.append({Row::Kind::title, *s.title, -1});
        for (int i : s.indices)
            if (passes(items, i, visible)) out.append({Row::Kind::item, {}, i});
        if (s.title != QStringLiteral("APP") && any) out.append({Row::Kind::divider, {}, -1});
    }
    return out;
}

} // namespace Sidebar

namespace {

// One navigation row: glyph and label, or the glyph alone with the label as tooltip.
class SidebarRowWidget : public QWidget {
public:
    SidebarRowWidget(QString icon, QString label, bool selected, bool collapsed, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_label(std::move(label)), m_selected(selected), m_collapsed(collapsed),
          m_onTap(std::move(onTap)) {
        setFixedHeight(34);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover, true);
        if (m_collapsed) setToolTip(m_label);
        setAccessibleName(m_label);
    }
    QSize sizeHint() const override { return {m_collapsed ? 48 : 180, 34}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(6, 1, -6, -1);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(c.primaryContainer, 0.6));
            p.drawRoundedRect(box, 8, 8);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(c.onSurface, 0.05));
            p.drawRoundedRect(box, 8, 8);
        }
        const QColor fg = m_selected ? c.primary : c.onSurfaceVariant;
        const int iconSize = 18;
        const qreal iconX = m_collapsed ? (width() - iconSize) / 2.0 : box.left() + 10;
        p.drawPixmap(QPointF(iconX, (height() - iconSize) / 2.0),
                     MaterialIcons::pixmap(m_icon, fg, iconSize, devicePixelRatioF()));
        if (m_collapsed) return;
        QFont f = font();
        f.setPointSizeF(9.5);
        f.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(fg);
        const QRectF text(iconX + iconSize + 10, 0, box.right() - (iconX + iconSize + 10) - 4, height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(m_label, Qt::ElideRight, int(text.width())));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    QString m_icon, m_label;
    bool m_selected, m_collapsed;
    std::function<void()> m_onTap;
};

QWidget *sidebarDivider(QWidget *parent) {
    QWidget *line = Kit::divider(parent);
    line->setObjectName(QStringLiteral("sidebarDivider"));
    return line;
}

} // namespace

// ---------------------------------------------------------------------------------------------

SidebarNav::SidebarNav(std::function<void(int)> onSelect, MenuVisibilityProvider *visibility, QWidget *parent)
    : QWidget(parent), m_onSelect(std::move(onSelect)), m_visibility(visibility) {
    setObjectName(QStringLiteral("sidebarNav"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(6);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("sidebarSearch"));
    m_search->setPlaceholderText(AppStrings::of(QStringLiteral("sidebar_search_hint")));
    m_search->setClearButtonEnabled(true);
    m_search->setFocusPolicy(Qt::ClickFocus); // typing elsewhere in the window stays there
    m_searchIcon = m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), AppTheme::colors().onSurfaceVariant, 16),
                                       QLineEdit::LeadingPosition);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 0, 8, 0);
    searchRow->addWidget(m_search);
    v->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_query = Sidebar::normalizedQuery(t);
        rebuild();
    });
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sidebarScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    v->addWidget(m_scroll, 1);
    if (m_visibility) connect(m_visibility, &Store::changed, this, &SidebarNav::rebuild);
}

bool SidebarNav::visible(const QString &id) const { return !m_visibility || m_visibility->isVisible(id); }

void SidebarNav::setState(int selectedIndex, const QList<NavItem> &items, bool collapsed) {
    const bool labelsChanged = [&] {
        if (items.size() != m_items.size()) return true;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].label != m_items[i].label) return true;
        return false;
    }();
    if (!labelsChanged && selectedIndex == m_selected && collapsed == m_collapsed && m_body) return;
    const bool selectionMoved = selectedIndex != m_selected;
    m_selected = selectedIndex;
    m_items = items;
    m_collapsed = collapsed;
    m_search->setVisible(!collapsed);
    m_search->setPlaceholderText(AppStrings::of(QStringLiteral("sidebar_search_hint")));
    rebuild();
    // A tool chosen elsewhere (palette, switcher, keys, home cards) is scrolled into view; the
    // list stays where the user left it otherwise.
    if (selectionMoved && selectedIndex >= 0) {
        QPointer<QWidget> body = m_body;
        QTimer::singleShot(0, this, [this, body, selectedIndex] {
            if (!body || body != m_body || selectedIndex != m_selected) return;
            for (QWidget *row : body->findChildren<QWidget *>(QStringLiteral("sidebarItem"), Qt::FindDirectChildrenOnly))
                if (row->property("navIndex").toInt() == selectedIndex) {
                    m_scroll->ensureWidgetVisible(row, 0, 8);
                    break;
                }
        });
    }
}

void SidebarNav::setQueryText(const QString &text) { m_search->setText(text); }

void SidebarNav::refresh() {
    m_searchIcon->setIcon(MaterialIcons::icon(QStringLiteral("search"), AppTheme::colors().onSurfaceVariant, 16));
    rebuild();
}

void SidebarNav::rebuild() {
    const int scrollPos = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("sidebarBody"));
    body->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(1);
    const auto vis = [this](const QString &id) { return visible(id); };
    m_rows.clear();
    m_emptyShown = false;
    const auto &c = AppTheme::colors();
    auto addItem = [&](int index) {
        const NavItem &item = m_items[index];
        auto *row = new SidebarRowWidget(
            item.icon, item.label, index == m_selected, m_collapsed,
            [this, index] {
                if (m_onSelect) m_onSelect(index);
            },
            body);
        row->setObjectName(QStringLiteral("sidebarItem"));
        row->setProperty("navIndex", index);
        v->addWidget(row);
        m_rows.append({Sidebar::Row::Kind::item, {}, index});
    };
    if (!m_query.isEmpty()) {
        const QList<int> matches = Sidebar::searchMatches(m_items, m_query, vis);
        if (matches.isEmpty()) {
            auto *empty = new QLabel(AppStrings::of(QStringLiteral("sidebar_search_empty")), body);
            empty->setObjectName(QStringLiteral("sidebarEmpty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setWordWrap(true);
            empty->setStyleSheet(QStringLiteral("color: %1; padding: 24px 8px;").arg(AppTheme::css(c.onSurfaceVariant)));
            v->addWidget(empty);
            m_emptyShown = true;
        }
        for (int i : matches) addItem(i);
    } else {
        for (const Sidebar::Row &row : Sidebar::sectionRows(m_items, m_collapsed, vis)) {
            switch (row.kind) {
            case Sidebar::Row::Kind::title: {
                auto *t = new QLabel(row.title, body);
                t->setObjectName(QStringLiteral("sidebarTitle"));
                QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
                f.setPointSizeF(7.5);
                f.setBold(true);
                f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
                t->setFont(f);
                t->setStyleSheet(QStringLiteral("color: %1; padding: 8px 16px 4px 16px;")
                                     .arg(AppTheme::css(AppTheme::withOpacity(c.onSurfaceVariant, 0.8))));
                v->addWidget(t);
                m_rows.append(row);
                break;
            }
            case Sidebar::Row::Kind::item: addItem(row.index); break;
            case Sidebar::Row::Kind::divider: {
                auto *wrap = new QWidget(body);
                auto *h = new QHBoxLayout(wrap);
                h->setContentsMargins(12, 6, 12, 6);
                h->addWidget(sidebarDivider(wrap));
                v->addWidget(wrap);
                m_rows.append(row);
                break;
            }
            }
        }
    }
    v->addStretch(1);
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    body->setAutoFillBackground(false); // setWidget turns it on
    m_scroll->viewport()->setAutoFillBackground(false);
    body->setStyleSheet(QStringLiteral("#sidebarBody { background: transparent; }"));
    if (old) old->deleteLater();
    m_body = body;
    m_scroll->verticalScrollBar()->setValue(scrollPos);
}

// ---------------------------------------------------------------------------------------------

DesktopSidebar::DesktopSidebar(std::function<void(int)> onNavigate, std::function<void()> onToggleCollapsed,
                               MenuVisibilityProvider *visibility, QWidget *parent)
    : QWidget(parent), m_onNavigate(std::move(onNavigate)), m_onToggle(std::move(onToggleCollapsed)),
      m_visibility(visibility ? visibility : &stores<MenuVisibilityProvider>()) {
    setObjectName(QStringLiteral("desktopSidebar"));
    setFixedWidth(Sidebar::kExpandedWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_nav = new SidebarNav(
        [this](int i) {
            if (m_onNavigate) m_onNavigate(i);
        },
        m_visibility, this);
    m_widthAnim = new QVariantAnimation(this);
    m_widthAnim->setDuration(220);
    m_widthAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_widthAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setFixedWidth(v.toInt()); });
    connect(m_visibility, &Store::changed, this, &DesktopSidebar::rebuildFrame);
    rebuildFrame();
}

QString DesktopSidebar::hiddenChipText() const {
    const int n = m_visibility->hiddenCount();
    return n == 0 ? QString() : QStringLiteral("%1 hidden").arg(n);
}

void DesktopSidebar::setState(int selectedIndex, const QList<NavItem> &items, bool collapsed) {
    const bool collapseChanged = collapsed != m_collapsed;
    m_collapsed = collapsed;
    m_nav->setState(selectedIndex, items, collapsed);
    if (collapseChanged) {
        rebuildFrame();
        animateWidth(collapsed ? Sidebar::kCollapsedWidth : Sidebar::kExpandedWidth);
    }
}

void DesktopSidebar::animateWidth(int target) {
    m_widthAnim->stop();
    if (!isVisible()) {
        setFixedWidth(target);
        return;
    }
    m_widthAnim->setStartValue(width());
    m_widthAnim->setEndValue(target);
    m_widthAnim->start();
}

void DesktopSidebar::openMenuManagement() {
    RouteStack *root = RouteStack::root(this);
    auto *screen = new MenuManagementScreen;
    if (root)
        root->push(screen);
    else
        RouteStack::pushFrom(this, screen);
}

void DesktopSidebar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A new language or theme: the frame and the list follow once the change has settled.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        HomeCards::refreshLater(this, m_lookQueued, [this] {
            rebuildFrame();
            m_nav->refresh();
        });
}

void DesktopSidebar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const auto &c = AppTheme::colors();
    p.fillRect(rect(), AppTheme::withOpacity(c.surfaceContainerLow, c.dark ? 0.92 : 0.9));
}

void DesktopSidebar::rebuildFrame() {
    // Header, menu row and footer are rebuilt; the navigation list (and its query) stays.
    for (QWidget *w : {m_header, m_menuRow, m_footer})
        if (w) w->deleteLater();
    while (m_layout->count()) delete m_layout->takeAt(0);
    const auto &c = AppTheme::colors();
    const bool collapsed = m_collapsed;

    // Header.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("sidebarHeader"));
    auto *hv = new QVBoxLayout(m_header);
    hv->setContentsMargins(collapsed ? 0 : 14, 12, collapsed ? 0 : 8, collapsed ? 4 : 12);
    hv->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *logo = new QLabel(m_header);
    logo->setObjectName(QStringLiteral("sidebarLogo"));
    {
        QPixmap pm(int(28 * devicePixelRatioF()), int(28 * devicePixelRatioF()));
        pm.setDevicePixelRatio(devicePixelRatioF());
        pm.fill(Qt::transparent);
        QPainter lp(&pm);
        lp.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 28, 28), 7, 7);
        lp.setClipPath(clip);
        QSvgRenderer svg(QStringLiteral(":/assets/images/logo.svg"));
        if (svg.isValid())
            svg.render(&lp, QRectF(0, 0, 28, 28));
        else
            lp.fillRect(QRectF(0, 0, 28, 28), c.primary);
        lp.end();
        logo->setPixmap(pm);
    }
    logo->setFixedSize(28, 28);
    auto *toggle = new QToolButton(m_header);
    toggle->setObjectName(QStringLiteral("sidebarCollapse"));
    toggle->setAutoRaise(true);
    toggle->setIcon(MaterialIcons::icon(collapsed ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"),
                                        c.onSurfaceVariant, 18));
    toggle->setToolTip(collapsed ? QStringLiteral("Expand sidebar") : QStringLiteral("Collapse sidebar"));
    connect(toggle, &QToolButton::clicked, this, [this] {
        if (m_onToggle) m_onToggle();
    });
    if (collapsed) {
        top->addStretch();
        top->addWidget(logo);
        top->addStretch();
        hv->addLayout(top);
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(toggle);
        row->addStretch();
        hv->addLayout(row);
    } else {
        top->addWidget(logo);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        auto *title = new QLabel(QStringLiteral("Wrenfold"), m_header);
        QFont tf = AppTheme::font(AppTheme::TextRole::titleSmall);
        tf.setBold(true);
        title->setFont(tf);
        auto *sub = new QLabel(QStringLiteral("Developer Tools"), m_header);
        QFont sf = AppTheme::font(AppTheme::TextRole::labelSmall);
        sub->setFont(sf);
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        names->addWidget(title);
        names->addWidget(sub);
        top->addLayout(names, 1);
        top->addWidget(toggle);
        hv->addLayout(top);
    }
    m_layout->addWidget(m_header);
    m_layout->addWidget(sidebarDivider(this));
    m_layout->addWidget(m_nav, 1);
    m_layout->addWidget(sidebarDivider(this));

    // Menu management row.
    m_menuRow = new QPushButton(this);
    auto *menuButton = static_cast<QPushButton *>(m_menuRow);
    menuButton->setObjectName(QStringLiteral("sidebarMenuManagement"));
    menuButton->setFlat(true);
    menuButton->setCursor(Qt::PointingHandCursor);
    menuButton->setFixedHeight(38);
    auto *mh = new QHBoxLayout(menuButton);
    mh->setContentsMargins(collapsed ? 0 : 16, 0, collapsed ? 0 : 10, 0);
    auto *tune = new QLabel(menuButton);
    tune->setPixmap(MaterialIcons::pixmap(QStringLiteral("tune"), c.onSurfaceVariant, 18, devicePixelRatioF()));
    tune->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (collapsed) {
        menuButton->setToolTip(QStringLiteral("Kelola Menu"));
        mh->addStretch();
        mh->addWidget(tune);
        mh->addStretch();
    } else {
        mh->addWidget(tune);
        auto *label = new QLabel(QStringLiteral("Kelola Menu"), menuButton);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        mh->addWidget(label, 1);
        const QString chip = hiddenChipText();
        if (!chip.isEmpty()) {
            auto *chipLabel = new QLabel(chip, menuButton);
            chipLabel->setObjectName(QStringLiteral("sidebarHiddenChip"));
            chipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            chipLabel->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 6px; "
                                                    "font-size: 8pt; font-weight: 600;")
                                         .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.14))));
            mh->addWidget(chipLabel);
        }
    }
    connect(menuButton, &QPushButton::clicked, this, &DesktopSidebar::openMenuManagement);
    m_layout->addWidget(m_menuRow);
    m_layout->addWidget(sidebarDivider(this));

    // Footer: the command palette button and the version line.
    m_footer = new QWidget(this);
    auto *fv = new QVBoxLayout(m_footer);
    fv->setContentsMargins(6, 8, 6, 10);
    fv->setSpacing(6);
    auto *palette = new QPushButton(m_footer);
    palette->setObjectName(QStringLiteral("sidebarPalette"));
    palette->setCursor(Qt::PointingHandCursor);
    palette->setToolTip(QStringLiteral("Buka Command Palette untuk navigasi cepat ke semua fitur"));
    palette->setFixedHeight(34);
    palette->setStyleSheet(
        QStringLiteral("QPushButton#sidebarPalette { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QPushButton#sidebarPalette:hover { background: %3; }")
            .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08)), AppTheme::css(AppTheme::withOpacity(c.primary, 0.25)),
                 AppTheme::css(AppTheme::withOpacity(c.primary, 0.14))));
    auto *ph = new QHBoxLayout(palette);
    ph->setContentsMargins(6, 0, 6, 0);
    ph->setSpacing(4);
    auto *kbd = new QLabel(palette);
    kbd->setPixmap(MaterialIcons::pixmap(QStringLiteral("keyboard"), c.primary, 16, devicePixelRatioF()));
    kbd->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (collapsed) {
        ph->addStretch();
        ph->addWidget(kbd);
        ph->addStretch();
    } else {
        auto *cap = new QLabel(KeyHint::of(QKeyCombination(Qt::ControlModifier, Qt::Key_K)), palette);
        cap->setObjectName(QStringLiteral("sidebarPaletteCap"));
        cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        cap->setFont(AppTheme::monospaceFont(7));
        cap->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 4px;")
                               .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.15))));
        auto *label = new QLabel(QStringLiteral("Command Palette"), palette);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont lf = label->font();
        lf.setPointSizeF(7.75);
        lf.setWeight(QFont::DemiBold);
        label->setFont(lf);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.primary)));
        ph->addWidget(cap);
        ph->addWidget(label, 1);
        ph->addWidget(kbd);
    }
    connect(palette, &QPushButton::clicked, this, [] { commandPaletteNotifier().bump(); });
    fv->addWidget(palette);
    if (!collapsed) {
        auto *version = new QWidget(m_footer);
        auto *vh = new QHBoxLayout(version);
        vh->setContentsMargins(4, 0, 4, 0);
        vh->setSpacing(4);
        auto *info = new QLabel(version);
        info->setPixmap(MaterialIcons::pixmap(QStringLiteral("info_outline"), c.onSurfaceVariant, 12, devicePixelRatioF()));
        auto *text = new QLabel(QStringLiteral("Wrenfold v1.0.27"), version);
        text->setObjectName(QStringLiteral("sidebarVersion"));
        QFont vf = text->font();
        vf.setPointSizeF(7.5);
        text->setFont(vf);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        vh->addWidget(info);
        vh->addWidget(text, 1);
        fv->addWidget(version);
    }
    m_layout->addWidget(m_footer);
}
