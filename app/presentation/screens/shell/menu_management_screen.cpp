#include "presentation/screens/shell/menu_management_screen.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {

// An on/off switch drawn in the entry's colour.
class MenuToggleTile : public QWidget {
public:
    MenuToggleTile(const MenuItemDef &item, bool visible, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_item(item), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("menuTile"));
        setProperty("menuId", item.id);
        setCursor(Qt::PointingHandCursor);
        const auto &c = AppTheme::colors();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        m_icon = new QLabel(this);
        m_icon->setFixedSize(34, 34);
        m_icon->setAlignment(Qt::AlignCenter);
        row->addWidget(m_icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(Kit::label(item.name, c.onSurface, Kit::pt(10.5), 600, this));
        if (item.locked) {
            auto *badge = Kit::label(AppStrings::of(QStringLiteral("menumgmt_required")), c.primary, Kit::pt(7.5), 700, this);
            badge->setObjectName(QStringLiteral("requiredBadge"));
            badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 5px; padding: 1px 5px;")
                                     .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.12))));
            titleRow->addWidget(badge);
        }
        titleRow->addStretch();
        texts->addLayout(titleRow);
        texts->addWidget(Kit::label(item.category, c.onSurfaceVariant, Kit::pt(8.5), 400, this));
        row->addLayout(texts, 1);
        m_switch = new ToggleSwitch(false, this);
        m_switch->setAccent(item.color);
        m_switch->setObjectName(QStringLiteral("menuSwitch"));
        m_switch->setEnabled(!item.locked);
        // A locked row's switch lets the tap through to the row, which explains the refusal.
        if (item.locked) m_switch->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(m_switch, &QAbstractButton::clicked, this, [this] {
            m_switch->setChecked(m_visible); // the store decides; refresh() follows it
            if (m_onTap) m_onTap();
        });
        row->addWidget(m_switch);
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
        m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
        m_fade->setDuration(200);
        setVisibleState(visible, false);
    }

    const MenuItemDef &item() const { return m_item; }
    bool shownVisible() const { return m_visible; }

    void setVisibleState(bool visible, bool animate = true) {
        const bool changed = visible != m_visible;
        m_visible = visible;
        m_switch->setChecked(visible);
        const auto &c = AppTheme::colors();
        const QColor iconColor = visible ? m_item.color : c.onSurfaceVariant;
        m_icon->setPixmap(MaterialIcons::pixmap(m_item.icon, iconColor, 18, devicePixelRatioF()));
        m_icon->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 9px;")
                .arg(AppTheme::css(visible ? AppTheme::withOpacity(m_item.color, 0.14) : c.surfaceContainerHigh)));
        const qreal target = visible ? 1.0 : 0.45;
        if (animate && changed) {
            m_fade->stop();
            m_fade->setStartValue(m_opacity->opacity());
            m_fade->setEndValue(target);
            m_fade->start();
        } else {
            m_opacity->setOpacity(target);
        }
    }

protected:
    // Takes the press so that the release comes here too.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    MenuItemDef m_item;
    std::function<void()> m_onTap;
    QLabel *m_icon = nullptr;
    ToggleSwitch *m_switch = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_visible = true;
};

} // namespace

MenuManagementScreen::MenuManagementScreen(QWidget *parent, MenuVisibilityProvider *store)
    : QWidget(parent), m_store(store ? *store : stores<MenuVisibilityProvider>()) {
    setObjectName(QStringLiteral("menuManagementScreen"));
    const auto &c = AppTheme::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *br = new QHBoxLayout(bar);
    br->setContentsMargins(8, 8, 12, 8);
    br->setSpacing(8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("menuBack"));
    back->setAutoRaise(true);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    connect(back, &QToolButton::clicked, this, &MenuManagementScreen::backRequested);
    br->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = Kit::label(AppStrings::of(QStringLiteral("menumgmt_manage_menu")), c.onSurface, Kit::pt(13), 700, bar);
    title->setObjectName(QStringLiteral("menuTitle"));
    titles->addWidget(title);
    m_shownLine = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(9), 400, bar);
    m_shownLine->setObjectName(QStringLiteral("menuShownLine"));
    titles->addWidget(m_shownLine);
    br->addLayout(titles, 1);
    auto *reset = new QPushButton(MaterialIcons::icon(QStringLiteral("refresh"), c.primary, 16), QStringLiteral("Reset"), bar);
    reset->setObjectName(QStringLiteral("menuReset"));
    reset->setFlat(true);
    connect(reset, &QPushButton::clicked, this, [this] { confirmReset(); });
    br->addWidget(reset);
    m_toggleAll = new QPushButton(bar);
    m_toggleAll->setObjectName(QStringLiteral("menuToggleAll"));
    m_toggleAll->setFlat(true);
    connect(m_toggleAll, &QPushButton::clicked, this, &MenuManagementScreen::toggleAll);
    br->addWidget(m_toggleAll);
    column->addWidget(bar);

    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("menuSearch"));
    m_searchField->setPlaceholderText(AppStrings::of(QStringLiteral("menumgmt_search_menu")));
    m_searchField->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_search = t.toLower();
        rebuildPages();
    });
    auto *searchHolder = new QWidget(this);
    auto *sh = new QHBoxLayout(searchHolder);
    sh->setContentsMargins(12, 4, 12, 8);
    sh->addWidget(m_searchField);
    column->addWidget(searchHolder);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("menuTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    for (const QString &cat : MenuCatalogue::categories()) {
        const int count = int(MenuCatalogue::rowsOf(cat).size());
        m_tabs->addTab(Kit::buttonText(cat) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
    }
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("menuPages"));
    column->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    connect(&m_store, &Store::changed, this, &MenuManagementScreen::refresh);
    rebuildPages();
}

QList<MenuItemDef> MenuManagementScreen::pageRows(const QString &category, const QString &search) {
    QList<MenuItemDef> out;
    for (const MenuItemDef &d : MenuCatalogue::rowsOf(category))
        if (search.isEmpty() || d.name.toLower().contains(search) || d.category.toLower().contains(search)) out << d;
    return out;
}

QList<QPair<QString, QList<MenuItemDef>>> MenuManagementScreen::groups(const QList<MenuItemDef> &rows) {
    QList<QPair<QString, QList<MenuItemDef>>> out;
    for (const MenuItemDef &d : rows) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &g) { return g.first == d.category; });
        if (it == out.end())
            out.append({d.category, {d}});
        else
            it->second << d;
    }
    return out;
}

int MenuManagementScreen::visibleCount() const {
    int n = 0;
    for (const MenuItemDef &d : MenuCatalogue::items()) n += m_store.isVisible(d.id);
    return n;
}

bool MenuManagementScreen::allUnlockedVisible(const QList<MenuItemDef> &rows) const {
    for (const MenuItemDef &d : rows)
        if (!d.locked && !m_store.isVisible(d.id)) return false;
    return true;
}

void MenuManagementScreen::tapRow(const MenuItemDef &item) {
    if (item.locked) {
        FloatingMessage::show(this,
                              QLatin1Char('"') + item.name + QStringLiteral("\" ") +
                                  AppStrings::of(QStringLiteral("menumgmt_cannot_be_hidden")),
                              2000);
        return;
    }
    m_store.toggleVisibility(item.id);
}

void MenuManagementScreen::toggleAll() {
    const bool show = m_store.hiddenCount() > 0;
    for (const MenuItemDef &d : MenuCatalogue::items())
        if (!d.locked) m_store.setVisibility(d.id, show);
}

void MenuManagementScreen::toggleGroup(const QList<MenuItemDef> &shownRows) {
    const bool hide = allUnlockedVisible(shownRows);
    for (const MenuItemDef &d : shownRows)
        if (!d.locked) m_store.setVisibility(d.id, !hide);
}

QDialog *MenuManagementScreen::confirmReset() {
    const auto &c = AppTheme::colors();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("menuResetDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(AppStrings::of(QStringLiteral("menumgmt_reset_menu_title")));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(10);
    auto *title = Kit::label(AppStrings::of(QStringLiteral("menumgmt_reset_menu_title")), c.onSurface, Kit::pt(13), 700, dialog);
    title->setObjectName(QStringLiteral("resetTitle"));
    col->addWidget(title);
    auto *desc =
        Kit::label(AppStrings::of(QStringLiteral("menumgmt_reset_menu_desc")), c.onSurfaceVariant, Kit::pt(10), 400, dialog);
    desc->setObjectName(QStringLiteral("resetDesc"));
    desc->setWordWrap(true);
    col->addWidget(desc);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(Kit::buttonText(AppStrings::of(QStringLiteral("menumgmt_cancel"))), dialog);
    cancel->setObjectName(QStringLiteral("resetCancel"));
    auto *ok = new QPushButton(QStringLiteral("Reset"), dialog);
    ok->setObjectName(QStringLiteral("resetConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog, &QDialog::accepted, this, [this] { m_store.resetToDefault(); });
    dialog->open();
    return dialog;
}

void MenuManagementScreen::rebuildPages() {
    const auto &c = AppTheme::colors();
    const int current = m_tabs->currentIndex();
    while (m_pages->count() > 0) {
        QWidget *old = m_pages->widget(0);
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    for (const QString &cat : MenuCatalogue::categories()) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("menuPage"));
        scroll->setProperty("category", cat);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        col->setContentsMargins(12, 8, 12, 16);
        col->setSpacing(6);
        const QList<MenuItemDef> rows = pageRows(cat, m_search);
        if (rows.isEmpty()) {
            col->addStretch();
            auto *icon = new QLabel(body);
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("search_off"), c.onSurfaceVariant, 56, devicePixelRatioF()));
            col->addWidget(icon);
            auto *none =
                Kit::label(AppStrings::of(QStringLiteral("menumgmt_menu_not_found")), c.onSurfaceVariant, Kit::pt(11), 500, body);
            none->setObjectName(QStringLiteral("menuNotFound"));
            none->setAlignment(Qt::AlignCenter);
            col->addWidget(none);
            col->addStretch();
        }
        for (const auto &[category, groupRows] : groups(rows)) {
            auto *header = new QWidget(body);
            header->setObjectName(QStringLiteral("menuGroup"));
            header->setProperty("category", category);
            auto *hr = new QHBoxLayout(header);
            hr->setContentsMargins(2, 8, 2, 2);
            hr->setSpacing(8);
            auto *barMark = new QLabel(header);
            barMark->setFixedSize(4, 14);
            barMark->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::css(groupRows.first().color)));
            hr->addWidget(barMark);
            hr->addWidget(Kit::label(category.toUpper(), c.onSurfaceVariant, Kit::pt(8.5), 700, header), 1);
            auto *link = new QPushButton(header);
            link->setObjectName(QStringLiteral("groupLink"));
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            const QList<MenuItemDef> shown = groupRows;
            connect(link, &QPushButton::clicked, this, [this, shown] { toggleGroup(shown); });
            hr->addWidget(link);
            col->addWidget(header);
            auto *card = new QFrame(body);
            card->setObjectName(QStringLiteral("menuCard"));
            card->setStyleSheet(QStringLiteral("#menuCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                    .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
            auto *cl = new QVBoxLayout(card);
            cl->setContentsMargins(0, 2, 0, 2);
            cl->setSpacing(0);
            for (int i = 0; i < groupRows.size(); ++i) {
                const MenuItemDef item = groupRows[i];
                cl->addWidget(new MenuToggleTile(
                    item, m_store.isVisible(item.id), [this, item] { tapRow(item); }, card));
                if (i + 1 < groupRows.size()) {
                    cl->addWidget(Kit::divider(card, c.outlineVariant, Qt::Horizontal, 58));
                }
            }
            col->addWidget(card);
        }
        if (!rows.isEmpty()) col->addStretch();
        scroll->setWidget(body);
        m_pages->addWidget(scroll);
    }
    m_pages->setCurrentIndex(qMax(0, current));
    refresh();
}

void MenuManagementScreen::refresh() {
    m_shownLine->setText(QString::number(visibleCount()) + QLatin1Char(' ') + AppStrings::of(QStringLiteral("menumgmt_of")) +
                         QStringLiteral(" 45 ") + AppStrings::of(QStringLiteral("menumgmt_menus_shown")));
    m_toggleAll->setText(Kit::buttonText(
        AppStrings::of(m_store.hiddenCount() > 0 ? QStringLiteral("menumgmt_show_all") : QStringLiteral("menumgmt_hide_all"))));
    for (int p = 0; p < m_pages->count(); ++p) {
        QWidget *page = m_pages->widget(p);
        for (QWidget *w : page->findChildren<QWidget *>(QStringLiteral("menuTile"))) {
            auto *tile = static_cast<MenuToggleTile *>(w);
            const bool visible = m_store.isVisible(tile->item().id);
            if (visible != tile->shownVisible()) tile->setVisibleState(visible);
        }
        for (QWidget *header : page->findChildren<QWidget *>(QStringLiteral("menuGroup"))) {
            const QString category = header->property("category").toString();
            QList<MenuItemDef> shown;
            for (const MenuItemDef &d : pageRows(page->property("category").toString(), m_search))
                if (d.category == category) shown << d;
            auto *link = header->findChild<QPushButton *>(QStringLiteral("groupLink"));
            link->setText(Kit::buttonText(AppStrings::of(allUnlockedVisible(shown) ? QStringLiteral("menumgmt_hide_all")
                                                                                   : QStringLiteral("menumgmt_show_all"))));
        }
    }
}
