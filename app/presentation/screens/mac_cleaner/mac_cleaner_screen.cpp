#include "presentation/screens/mac_cleaner/mac_cleaner_screen.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/cleaner/cleaner.h"
#include "platform/file_reveal.h"
#include "platform/terminal_launcher.h"
#include "presentation/screens/mac_cleaner/cleaner_tap_frame.h"
#include "presentation/screens/mac_cleaner/scan_picker_dialog.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/space_lens/space_lens_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/route_stack.h"

namespace {

const QColor kCleanerRed(0xEF, 0x44, 0x44);
const QColor kCleanerOrange(0xF5, 0x9E, 0x0B);
const QColor kCleanerGreen(0x10, 0xB9, 0x81);

Qt::CheckState checkStateOf(TriState t) {
    switch (t) {
    case TriState::on: return Qt::Checked;
    case TriState::mixed: return Qt::PartiallyChecked;
    case TriState::off: break;
    }
    return Qt::Unchecked;
}

QString itemName(const QString &path) { return path.section(QLatin1Char('/'), -1); }

// The clean banner's small circle: the share done, or a turning arc while the total is unknown.
class CleanerRing : public QWidget {
public:
    CleanerRing(double fraction, QColor color) : m_fraction(fraction), m_color(std::move(color)) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(AppTheme::withAlpha(m_color, 0.2), 2.5));
        p.drawEllipse(r);
        p.setPen(QPen(m_color, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, 90 * 16, -int(std::round(360 * 16 * std::clamp(m_fraction, 0.0, 1.0))));
    }

private:
    double m_fraction;
    QColor m_color;
};

// The listed items of one category, for the list view.
class CleanerItemsModel : public QAbstractListModel {
public:
    QList<CleanItem> items;
    void setItems(QList<CleanItem> list) {
        beginResetModel();
        items = std::move(list);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(items.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= items.size()) return {};
        const CleanItem &i = items[index.row()];
        switch (role) {
        case Qt::DisplayRole: return itemName(i.path);
        case Qt::UserRole: return i.path;
        case Qt::UserRole + 1: return i.selected;
        case Qt::UserRole + 2: return humanSize(i.size);
        default: return {};
        }
    }
};

// One item row: box, file pictogram, name above path, size, folder and "more" buttons.
class CleanerItemDelegate : public QStyledItemDelegate {
public:
    std::function<void(const QString &path)> onToggle, onReveal;
    std::function<void(const QString &path, const QPoint &global)> onMore;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return {option.rect.width(), MacCleanerScreen::kItemRowHeight};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto &c = AppTheme::colors();
        const QRect r = option.rect;
        const bool selected = index.data(Qt::UserRole + 1).toBool();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (selected) p->fillRect(r, AppTheme::withAlpha(c.primary, 0.08));
        if (option.state & QStyle::State_MouseOver) p->fillRect(r, AppTheme::withAlpha(c.onSurface, 0.04));
        const auto z = MacCleanerScreen::itemZones(r);
        MaterialIcons::paint(*p, z.box, selected ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                             selected ? c.primary : c.onSurfaceVariant);
        MaterialIcons::paint(*p, QRectF(z.box.right() + 12, r.center().y() - 10, 20, 20), QStringLiteral("insert_drive_file"),
                             c.onSurfaceVariant);
        const QString size = index.data(Qt::UserRole + 2).toString();
        const QFont sizeFont = Kit::bodyFont(13, QFont::DemiBold);
        const int sizeWidth = QFontMetrics(sizeFont).horizontalAdvance(size);
        const int textLeft = z.box.right() + 44;
        const int textRight = z.folder.left() - sizeWidth - 20;
        const QFont nameFont = Kit::bodyFont(13, QFont::Medium);
        const QFont pathFont = Kit::bodyFont(11);
        p->setPen(c.onSurface);
        p->setFont(nameFont);
        const QRect nameRect(textLeft, r.top() + 8, std::max(0, textRight - textLeft), 18);
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, nameRect.width()));
        p->setPen(c.onSurfaceVariant);
        p->setFont(pathFont);
        const QRect pathRect(textLeft, r.top() + 27, nameRect.width(), 16);
        p->drawText(pathRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(pathFont).elidedText(index.data(Qt::UserRole).toString(), Qt::ElideMiddle, pathRect.width()));
        p->setPen(c.onSurface);
        p->setFont(sizeFont);
        p->drawText(QRect(z.folder.left() - sizeWidth - 12, r.top(), sizeWidth, r.height()), Qt::AlignVCenter, size);
        MaterialIcons::paint(*p, QRectF(z.folder).adjusted(4, 4, -4, -4), QStringLiteral("folder_open"), c.onSurfaceVariant);
        MaterialIcons::paint(*p, QRectF(z.more).adjusted(4, 4, -4, -4), QStringLiteral("more_vert"), c.onSurfaceVariant);
        p->setPen(AppTheme::withAlpha(c.outlineVariant, 0.6));
        p->drawLine(r.left() + 12, r.bottom(), r.right() - 12, r.bottom());
        p->restore();
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton) return false;
        const QString path = index.data(Qt::UserRole).toString();
        const auto z = MacCleanerScreen::itemZones(option.rect);
        const QPoint at = e->position().toPoint();
        if (z.folder.contains(at)) {
            if (onReveal) onReveal(path);
        } else if (z.more.contains(at)) {
            if (onMore) onMore(path, QPoint());
        } else if (onToggle) {
            onToggle(path);
        }
        return true;
    }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override {
        const auto z = MacCleanerScreen::itemZones(option.rect);
        if (z.folder.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Show in Finder"), view);
            return true;
        }
        if (z.more.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tr_("maccln_more_menu"), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

QString cardStyle(const QString &name, const QColor &border, int width, const QColor &fill) {
    return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 14px; }")
        .arg(name, AppTheme::css(fill))
        .arg(width)
        .arg(AppTheme::css(border));
}

QLabel *cleanerNote(QVBoxLayout *col, const QString &icon, const QString &text, const QString &name) {
    const auto &c = AppTheme::colors();
    col->addStretch();
    if (!icon.isEmpty()) col->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 56), 0, Qt::AlignHCenter);
    auto *label = Kit::label(text, c.onSurfaceVariant, 14);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    col->addWidget(label, 0, Qt::AlignHCenter);
    col->addStretch();
    return label;
}

} // namespace

MacCleanerScreen::MacCleanerScreen(QWidget *parent) : QWidget(parent), m_state(new MacCleanerState(this)) {
    setObjectName(QStringLiteral("macCleanerScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    connect(m_state, &MacCleanerState::changed, this, &MacCleanerScreen::rebuild);
    connect(m_state, &MacCleanerState::snack, this, &MacCleanerScreen::_showSnack);
    rebuild();
}

void MacCleanerScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (narrow() != m_narrowShown || MacCleanerState::gridColumns(gridWidth(), narrow()) != m_columns) rebuild();
}

void MacCleanerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!m_building && AppTheme::asksRestyle(event, m_shownDark)) QTimer::singleShot(0, this, &MacCleanerScreen::rebuild);
}

int MacCleanerScreen::gridWidth() const {
    // The overview's page inside its scroll area, less its margins and a scroll bar's room.
    return std::max(0, width() - 2 * 16 - 12);
}

MacCleanerScreen::ItemZones MacCleanerScreen::itemZones(const QRect &row) {
    const int mid = row.center().y();
    return {QRect(row.left() + 12, mid - 10, 20, 20), QRect(row.right() - 76, mid - 16, 32, 32),
            QRect(row.right() - 40, mid - 16, 32, 32)};
}

// ---- the frame ------------------------------------------------------------------------------

void MacCleanerScreen::rebuild() {
    if (m_building) return;
    m_building = true;
    m_shownDark = AppTheme::isDark();
    m_narrowShown = narrow();
    m_columns = MacCleanerState::gridColumns(gridWidth(), narrow());
    const int overviewScroll = m_overviewScroll ? m_overviewScroll->verticalScrollBar()->value() : 0;
    const int listScroll = m_list ? m_list->verticalScrollBar()->value() : 0;
    const bool searchFocused = m_search && m_search->hasFocus();
    const int cursor = m_search ? m_search->cursorPosition() : 0;

    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("macCleanerFrame"));
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildTopBar());
    if (m_state->_scanning) col->addWidget(_buildScanBanner());
    if (m_state->_cleaning) col->addWidget(_buildCleanBanner());
    if (Category *open = m_state->openCategory())
        col->addWidget(_buildCategoryDetail(*open), 1);
    else
        col->addWidget(_buildOverview(), 1);

    if (m_frame) {
        m_root->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater(); // it may hold the button whose click asked for this
    }
    m_frame = frame;
    m_root->addWidget(frame);
    frame->show(); // at once, not on the layout's later turn
    if (m_overviewScroll) {
        m_overviewScroll->widget()->adjustSize();
        m_overviewScroll->verticalScrollBar()->setValue(overviewScroll);
    }
    if (m_list) m_list->verticalScrollBar()->setValue(listScroll);
    if (m_search && searchFocused) {
        m_search->setFocus();
        m_search->setCursorPosition(cursor);
    }
    m_building = false;
}

QWidget *MacCleanerScreen::_buildTopBar() {
    const auto &c = AppTheme::colors();
    MacCleanerState &s = *m_state;
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("macCleanerTopBar"));
    // Narrow, the buttons take a row of their own below the title.
    auto *rows = new QVBoxLayout(bar);
    rows->setContentsMargins(16, 12, 16, 10);
    rows->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    rows->addLayout(row);
    Category *open = s.openCategory();
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title;
    if (!open) {
        auto *tile = Kit::iconTile(QStringLiteral("cleaning_services"), c.primary, 22, 40, 10);
        row->addWidget(tile);
        title = Kit::styled(new ElidedLabel(QStringLiteral("Mac Cleaner")), c.onSurface, 18, QFont::Bold);
        titles->addWidget(title);
        if (!narrow()) titles->addWidget(Kit::styled(new ElidedLabel(tr_("maccln_subtitle")), c.onSurfaceVariant, 12));
    } else {
        auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, tr_("maccln_back"), 20);
        back->setObjectName(QStringLiteral("macCleanerBack"));
        connect(back, &QPushButton::clicked, this, [this] {
            m_state->_openCategoryId.reset();
            rebuild();
        });
        row->addWidget(back);
        title = Kit::styled(new ElidedLabel(open->name), c.onSurface, 18, QFont::Bold);
        titles->addWidget(title);
        if (!narrow()) titles->addWidget(Kit::styled(new ElidedLabel(open->description), c.onSurfaceVariant, 12));
    }
    title->setObjectName(QStringLiteral("macCleanerTitle"));
    row->addLayout(titles, 1);
    if (narrow()) {
        row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch();
        rows->addLayout(row);
    }

    if (!open) {
        auto *lens = Kit::outlinedButton(QColor(0x8B, 0x5C, 0xF6), QStringLiteral("pie_chart"),
                                         narrow() ? QString() : QStringLiteral("Vorud Oruv"));
        lens->setObjectName(QStringLiteral("macCleanerSpaceLens"));
        lens->setToolTip(tr_("maccln_spacelens_tooltip"));
        connect(lens, &QPushButton::clicked, this, &MacCleanerScreen::_openSpaceLens);
        row->addWidget(lens);
    }
    row->addWidget(_buildModePill());
    row->addWidget(_buildScanButton());

    const bool permanent = s._mode == DeleteMode::permanent;
    QString label = tr_("maccln_clean");
    if (s.totalSelectedCount() > 0) label += QLatin1Char(' ') + humanSize(s.totalSelectedSize());
    auto *clean = Kit::filledButton(permanent ? kCleanerRed : c.primary,
                                    permanent ? QStringLiteral("delete_forever") : QStringLiteral("delete"), label);
    clean->setObjectName(QStringLiteral("macCleanerClean"));
    clean->setProperty("background", (permanent ? kCleanerRed : c.primary).name());
    clean->setEnabled(!s._scanning && !s._cleaning && s.totalSelectedCount() > 0);
    connect(clean, &QPushButton::clicked, this, &MacCleanerScreen::_cleanSelected);
    row->addWidget(clean);
    return bar;
}

QWidget *MacCleanerScreen::_buildModePill() {
    const auto &c = AppTheme::colors();
    const bool permanent = m_state->_mode == DeleteMode::permanent;
    auto *pill = Kit::pill(permanent ? kCleanerRed : c.primary, permanent ? QStringLiteral("delete_forever") : QStringLiteral("delete"),
                           permanent ? tr_("maccln_permanent") : QStringLiteral("Trash"));
    pill->setObjectName(QStringLiteral("macCleanerMode"));
    pill->setToolTip(tr_("maccln_delete_mode"));
    auto *menu = new QMenu(pill);
    menu->setObjectName(QStringLiteral("macCleanerModeMenu"));
    const struct {
        QString text;
        DeleteMode mode;
        QColor color;
        const char *name;
    } entries[] = {{tr_("maccln_move_to_trash"), DeleteMode::trash, c.onSurface, "macCleanerModeTrash"},
                   {tr_("maccln_delete_permanent"), DeleteMode::permanent, kCleanerRed, "macCleanerModePermanent"}};
    for (const auto &e : entries) {
        const bool current = m_state->_mode == e.mode;
        QAction *a = menu->addAction(current ? MaterialIcons::icon(QStringLiteral("check"), e.color, 18) : QIcon(),
                                     Kit::buttonText(e.text));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setCheckable(true);
        a->setChecked(current);
        const DeleteMode mode = e.mode;
        connect(a, &QAction::triggered, this, [this, mode] {
            m_state->_mode = mode;
            rebuild();
        });
    }
    pill->setMenu(menu);
    return pill;
}

QWidget *MacCleanerScreen::_buildScanButton() {
    const auto &c = AppTheme::colors();
    const MacCleanerState &s = *m_state;
    if (s._scanning) {
        auto *stop = Kit::filledButton(kCleanerRed, QStringLiteral("stop"), QStringLiteral("Stop"));
        stop->setObjectName(QStringLiteral("macCleanerScan"));
        stop->setEnabled(!s._cleaning);
        connect(stop, &QPushButton::clicked, this, &MacCleanerScreen::_stopScan);
        return stop;
    }
    auto *scan = Kit::outlinedButton(c.primary, QStringLiteral("refresh"), QStringLiteral("Scan"));
    scan->setObjectName(QStringLiteral("macCleanerScan"));
    scan->setToolTip(tr_("maccln_scan_options"));
    scan->setEnabled(!s._cleaning);
    auto *menu = new QMenu(scan);
    menu->setObjectName(QStringLiteral("macCleanerScanMenu"));
    QAction *all = menu->addAction(MaterialIcons::icon(QStringLiteral("select_all"), c.onSurface, 18),
                                   Kit::buttonText(tr_("maccln_scan_all_categories")));
    all->setObjectName(QStringLiteral("macCleanerScanAll"));
    connect(all, &QAction::triggered, this, &MacCleanerScreen::_scanAll);
    QAction *pick =
        menu->addAction(MaterialIcons::icon(QStringLiteral("checklist"), c.onSurface, 18), Kit::buttonText(tr_("maccln_pick_categories")));
    pick->setObjectName(QStringLiteral("macCleanerScanPick"));
    connect(pick, &QAction::triggered, this, &MacCleanerScreen::_showScanPicker);
    scan->setMenu(menu);
    return scan;
}

QWidget *MacCleanerScreen::_buildScanBanner() {
    const auto &c = AppTheme::colors();
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("macCleanerScanBanner"));
    banner->setStyleSheet(QStringLiteral("#macCleanerScanBanner { background: %1; }").arg(AppTheme::css(AppTheme::withAlpha(c.primary, 0.08))));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    row->addWidget(new BusySpinner(16, c.primary));
    auto *status = Kit::styled(new ElidedLabel(m_state->_status), c.onSurface, 12);
    status->setObjectName(QStringLiteral("macCleanerStatus"));
    row->addWidget(status, 1);
    return banner;
}

QWidget *MacCleanerScreen::_buildCleanBanner() {
    const MacCleanerState &s = *m_state;
    const QColor color = s._mode == DeleteMode::permanent ? kCleanerRed : AppTheme::colors().primary;
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("macCleanerCleanBanner"));
    banner->setStyleSheet(QStringLiteral("#macCleanerCleanBanner { background: %1; }").arg(AppTheme::css(AppTheme::withAlpha(color, 0.10))));
    auto *col = new QVBoxLayout(banner);
    col->setContentsMargins(16, 8, 16, 8);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const bool known = s._cleanTotal > 0;
    if (known)
        row->addWidget(new CleanerRing(double(s._cleanDone) / s._cleanTotal, color));
    else
        row->addWidget(new BusySpinner(16, color));
    auto *text = Kit::label((s._mode == DeleteMode::permanent ? tr_("maccln_deleting_permanent") : tr_("maccln_moving_to_trash")) +
                                QStringLiteral(" · %1 / %2").arg(s._cleanDone).arg(s._cleanTotal),
                            color, 12, QFont::DemiBold);
    text->setObjectName(QStringLiteral("macCleanerCleanText"));
    row->addWidget(text);
    if (!s._cleanLabel.isEmpty()) {
        auto *label = Kit::styled(new ElidedLabel(QStringLiteral("“") + s._cleanLabel + QStringLiteral("”")), color, 12);
        QFont f = label->font();
        f.setItalic(true);
        label->setFont(f);
        label->setObjectName(QStringLiteral("macCleanerCleanLabel"));
        row->addWidget(label, 1);
    } else {
        row->addStretch(1);
    }
    if (known) {
        auto *pct = Kit::label(QString::number(std::lround(double(s._cleanDone) / s._cleanTotal * 100)) + QLatin1Char('%'), color, 12,
                               QFont::Bold);
        pct->setObjectName(QStringLiteral("macCleanerCleanPercent"));
        row->addWidget(pct);
    }
    col->addLayout(row);
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("macCleanerCleanBar"));
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setRange(0, known ? s._cleanTotal : 0);
    if (known) bar->setValue(s._cleanDone);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                           .arg(AppTheme::css(AppTheme::withAlpha(color, 0.2)), AppTheme::css(color)));
    col->addWidget(bar);
    return banner;
}

// ---- the overview ---------------------------------------------------------------------------

QWidget *MacCleanerScreen::_buildOverview() {
    MacCleanerState &s = *m_state;
    const auto &c = AppTheme::colors();
    const Kit::ScrollPage sp = Kit::scrollPage(nullptr, QStringLiteral("macCleanerOverview"));
    sp.area->setWidgetResizable(true);
    sp.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_overviewScroll = sp.area;
    m_search = nullptr;
    m_list = nullptr;
    m_listArea = nullptr;
    auto *col = new QVBoxLayout(sp.page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(14);
    if (s._lastScanAt.isValid() && !s._scanning) col->addWidget(_buildCacheBanner());
    col->addWidget(_totalCard());

    const Kit::ScrollPage chips = Kit::scrollPage(nullptr, QStringLiteral("macCleanerChips"), Qt::Horizontal);
    chips.area->setWidgetResizable(true);
    chips.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chipRow = new QHBoxLayout(chips.page);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipRow->addWidget(_filterChip(tr_("maccln_all"), std::nullopt, int(s.categories.size())));
    const auto groups = s.groupedCategories();
    for (const auto &[group, members] : groups) chipRow->addWidget(_filterChip(group, group, int(members.size())));
    chipRow->addStretch();
    chips.area->setFixedHeight(40);
    col->addWidget(chips.area);

    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    int n = 0;
    for (Category &cat : s.categories) {
        if (s._groupFilter && cat.group != *s._groupFilter) continue;
        grid->addWidget(_categoryCard(cat), n / m_columns, n % m_columns);
        ++n;
    }
    for (int i = 0; i < m_columns; ++i) grid->setColumnStretch(i, 1);
    col->addLayout(grid);

    if (s.somethingScanned() && s.totalSelectedCount() == 0) {
        const QString text = s._groupFilter ? tr_("maccln_select_all_in") + QStringLiteral(" \"") + *s._groupFilter + QLatin1Char('"')
                                            : tr_("maccln_select_all_items");
        auto *all = Kit::outlinedButton(c.primary, QStringLiteral("done_all"), text);
        all->setObjectName(QStringLiteral("macCleanerSelectAll"));
        all->setFlat(true);
        connect(all, &QPushButton::clicked, this, [this] { m_state->_selectAllInGroup(m_state->_groupFilter); });
        col->addWidget(all, 0, Qt::AlignHCenter);
    }
    col->addStretch();
    return sp.area;
}

QWidget *MacCleanerScreen::_buildCacheBanner() {
    const auto &c = AppTheme::colors();
    const MacCleanerState &s = *m_state;
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("macCleanerCacheBanner"));
    banner->setStyleSheet(cardStyle(banner->objectName(), AppTheme::withAlpha(c.primary, 0.3), 1, AppTheme::withAlpha(c.primary, 0.06)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(QStringLiteral("history"), c.primary, 18));
    auto *text = Kit::styled(new ElidedLabel(tr_("maccln_scan_result") + QLatin1Char(' ') +
                                             MacCleanerState::_formatRelative(s._lastScanAt, QDateTime::currentDateTime()) +
                                             QLatin1Char(' ') + tr_("maccln_from_local_cache")),
                             c.onSurface, 12);
    text->setObjectName(QStringLiteral("macCleanerCacheText"));
    row->addWidget(text, 1);
    if (!narrow()) {
        auto *rescan = Kit::textButton(tr_("maccln_rescan"));
        rescan->setObjectName(QStringLiteral("macCleanerRescan"));
        rescan->setEnabled(!s._scanning && !s._cleaning);
        connect(rescan, &QPushButton::clicked, this, &MacCleanerScreen::_scanAll);
        row->addWidget(rescan);
    }
    auto *more = Kit::iconButton(QStringLiteral("more_vert"), c.onSurfaceVariant, tr_("maccln_cache_options"), 18);
    more->setObjectName(QStringLiteral("macCleanerCacheMenu"));
    auto *menu = new QMenu(more);
    QAction *rescan = menu->addAction(Kit::buttonText(tr_("maccln_rescan")));
    rescan->setObjectName(QStringLiteral("macCleanerCacheRescan"));
    connect(rescan, &QAction::triggered, this, &MacCleanerScreen::_scanAll);
    QAction *clear = menu->addAction(Kit::buttonText(tr_("maccln_clear_cache")));
    clear->setObjectName(QStringLiteral("macCleanerClearCache"));
    connect(clear, &QAction::triggered, this, [this] { m_state->_clearScanCache(); });
    more->setMenu(menu);
    more->setStyleSheet(more->styleSheet() + QStringLiteral("QPushButton::menu-indicator { image: none; width: 0; }"));
    row->addWidget(more);
    return banner;
}

QWidget *MacCleanerScreen::_totalCard() {
    const auto &c = AppTheme::colors();
    const MacCleanerState &s = *m_state;
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("macCleanerTotalCard"));
    card->setStyleSheet(cardStyle(card->objectName(), AppTheme::withAlpha(c.outlineVariant, 0.6), 1, c.surfaceContainerLow));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(Kit::iconTile(QStringLiteral("cleaning_services"), c.primary, 26, 52, 26));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    QLabel *first, *second;
    if (s.somethingScanned()) {
        first = Kit::paragraph(humanSize(s.totalFound()) + QLatin1Char(' ') + tr_("maccln_can_be_cleaned"), c.onSurface, 20, QFont::Bold);
        second = Kit::paragraph(tr_("maccln_selected_label") + QLatin1Char(' ') + humanSize(s.totalSelectedSize()) +
                                    QStringLiteral(" (%1 item)").arg(s.totalSelectedCount()),
                                c.onSurfaceVariant, 13);
    } else {
        first = Kit::label(tr_("maccln_not_scanned"), c.onSurface, 20, QFont::Bold);
        second = Kit::paragraph(tr_("maccln_click_scan_hint"), c.onSurfaceVariant, 13);
    }
    first->setObjectName(QStringLiteral("macCleanerTotal"));
    second->setObjectName(QStringLiteral("macCleanerTotalSub"));
    lines->addWidget(first);
    lines->addWidget(second);
    row->addLayout(lines, 1);
    return card;
}

QWidget *MacCleanerScreen::_filterChip(const QString &label, const std::optional<QString> &group, int count) {
    auto *chip = new _FilterChip(label + QStringLiteral("  ") + QString::number(count), AppTheme::colors().primary);
    chip->setObjectName(QStringLiteral("macCleanerChip"));
    chip->setProperty("group", group ? *group : QString());
    chip->setSelected(m_state->_groupFilter == group);
    connect(chip, &QAbstractButton::clicked, this, [this, group] {
        m_state->_groupFilter = group;
        rebuild();
    });
    return chip;
}

QWidget *MacCleanerScreen::_categoryCard(Category &cat) {
    const auto &c = AppTheme::colors();
    MacCleanerState &s = *m_state;
    const int selectedCount = MacCleanerState::_categorySelectedCount(cat);
    auto *card = new CleanerTapFrame;
    card->setObjectName(QStringLiteral("macCleanerCard"));
    card->setProperty("categoryId", cat.id);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(cardStyle(card->objectName(),
                                  selectedCount > 0 ? c.primary : AppTheme::withAlpha(c.outlineVariant, 0.6), selectedCount > 0 ? 2 : 1,
                                  c.surfaceContainerLow));
    const QString id = cat.id;
    card->onTap = [this, id] {
        m_state->_openCategoryId = id;
        rebuild();
    };
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 10, 12);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(Kit::iconTile(categoryIconName(cat.icon), c.primary, 20, 34, 9));
    if (cat.safety == Safety::caution) {
        auto *badge = Kit::badge(tr_("maccln_caution_badge"), kCleanerOrange, 10, QFont::DemiBold);
        badge->setObjectName(QStringLiteral("macCleanerCaution"));
        top->addWidget(badge);
    }
    top->addStretch();
    auto *scan = Kit::iconButton(cat.scanning ? QString() : QStringLiteral("refresh"), c.onSurfaceVariant, tr_("maccln_scan_this_category"), 18);
    scan->setObjectName(QStringLiteral("macCleanerCardScan"));
    scan->setEnabled(!s._scanning && !s._cleaning);
    if (cat.scanning) {
        auto *spin = new BusySpinner(16, c.primary, scan);
        spin->move(6, 6);
    }
    connect(scan, &QPushButton::clicked, this, [this, id] { m_state->_scanCategory(id); });
    top->addWidget(scan);
    if (cat.scanned && cat.totalSize > 0) {
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("macCleanerCardBox"));
        box->setTristate(true);
        box->setCheckState(checkStateOf(MacCleanerState::_categoryTriState(cat)));
        connect(box, &QCheckBox::clicked, this, [this, id] {
            Category *c = m_state->category(id);
            m_state->_setCategorySelection(*c, MacCleanerState::nextTriState(MacCleanerState::_categoryTriState(*c)) == TriState::on);
        });
        top->addWidget(box);
    }
    col->addLayout(top);
    col->addWidget(Kit::label(cat.name, c.onSurface, 14, QFont::Bold));
    col->addWidget(Kit::styled(new ElidedLabel(cat.description), c.onSurfaceVariant, 11));
    if (cat.scanning) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("macCleanerCardBar"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        col->addWidget(bar);
    } else {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        QLabel *size;
        if (!cat.scanned)
            size = Kit::label(QStringLiteral("—"), c.onSurfaceVariant, 13);
        else if (cat.totalSize < 1)
            size = Kit::label(tr_("maccln_clean_state"), c.onSurfaceVariant, 13);
        else
            size = Kit::label(humanSize(cat.totalSize), kCleanerGreen, 13, QFont::Bold);
        size->setObjectName(QStringLiteral("macCleanerCardSize"));
        line->addWidget(size);
        if (cat.scanned && cat.totalSize >= 1) {
            auto *count = Kit::label(QStringLiteral("· %1 item").arg(cat.items.size()), c.onSurfaceVariant, 12);
            count->setObjectName(QStringLiteral("macCleanerCardCount"));
            line->addWidget(count);
        }
        line->addStretch();
        col->addLayout(line);
    }
    if (selectedCount > 0) {
        auto *sel = Kit::label(QString::number(selectedCount) + QLatin1Char(' ') + tr_("maccln_selected_word") + QStringLiteral(" · ") +
                                   humanSize(MacCleanerState::_categorySelectedSize(cat)),
                               c.primary, 12, QFont::DemiBold);
        sel->setObjectName(QStringLiteral("macCleanerCardSelected"));
        col->addWidget(sel);
    }
    return card;
}

// ---- the detail -----------------------------------------------------------------------------

QWidget *MacCleanerScreen::_statPill(const QString &label, const QString &value, bool highlight) {
    const auto &c = AppTheme::colors();
    auto *pill = Kit::badge(label + QStringLiteral("  ") + value, highlight ? c.primary : c.onSurface, 12, QFont::DemiBold,
                            Kit::BadgeLook{highlight ? 0.14 : 0.06, QColor(), AppTheme::withAlpha(highlight ? c.primary : c.outlineVariant, 0.5),
                                           8, 5, 10});
    pill->setObjectName(QStringLiteral("macCleanerStat"));
    return pill;
}

QWidget *MacCleanerScreen::_buildCategoryDetail(Category &cat) {
    const auto &c = AppTheme::colors();
    MacCleanerState &s = *m_state;
    m_overviewScroll = nullptr;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("macCleanerDetail"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 8);
    col->setSpacing(10);

    auto *facts = new QWidget;
    auto *flow = new FlowLayout(facts, 8);
    flow->addWidget(_statPill(QStringLiteral("Total"), humanSize(cat.totalSize)));
    flow->addWidget(_statPill(QStringLiteral("Item"), QString::number(cat.items.size())));
    const int selected = MacCleanerState::_categorySelectedCount(cat);
    if (selected > 0)
        flow->addWidget(_statPill(tr_("maccln_selected"),
                                  QString::number(selected) + QStringLiteral(" · ") + humanSize(MacCleanerState::_categorySelectedSize(cat)),
                                  true));
    auto *rescan = Kit::outlinedButton(c.primary, cat.scanning ? QString() : QStringLiteral("refresh"),
                                       cat.scanning ? tr_("maccln_scanning_ellipsis") : tr_("maccln_scan_category"));
    rescan->setObjectName(QStringLiteral("macCleanerDetailScan"));
    rescan->setEnabled(!s._scanning && !s._cleaning);
    if (cat.scanning) {
        rescan->setStyleSheet(rescan->styleSheet() + QStringLiteral("QPushButton { padding-left: 30px; }"));
        (new BusySpinner(14, c.primary, rescan))->move(10, 10);
    }
    const QString id = cat.id;
    connect(rescan, &QPushButton::clicked, this, [this, id] { m_state->_scanCategory(id); });
    flow->addWidget(rescan);
    if (cat.safety == Safety::caution) {
        auto *notice = Kit::badge(tr_("maccln_check_before_delete"), kCleanerOrange, 12, QFont::DemiBold, Kit::BadgeLook{0.12, QColor(), QColor(), 8, 5, 10});
        notice->setObjectName(QStringLiteral("macCleanerCheckNotice"));
        notice->setText(QStringLiteral("⚠ ") + notice->text());
        flow->addWidget(notice);
    }
    col->addWidget(facts);

    if (!cat.items.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        const TriState tri = MacCleanerState::_categoryTriState(cat);
        auto *box = new QCheckBox(tri == TriState::on    ? tr_("maccln_all_selected")
                                  : tri == TriState::off ? tr_("maccln_select_all")
                                                         : tr_("maccln_some_selected"));
        box->setObjectName(QStringLiteral("macCleanerDetailBox"));
        box->setTristate(true);
        box->setCheckState(checkStateOf(tri));
        connect(box, &QCheckBox::clicked, this, [this, id] {
            Category *c = m_state->category(id);
            m_state->_setCategorySelection(*c, MacCleanerState::nextTriState(MacCleanerState::_categoryTriState(*c)) == TriState::on);
        });
        row->addWidget(box);
        auto *search = new QLineEdit(s._searchByCategory.value(cat.id));
        search->setObjectName(QStringLiteral("macCleanerSearch"));
        search->setPlaceholderText(tr_("maccln_search_path"));
        search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
        QAction *clear = search->addAction(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 18), QLineEdit::TrailingPosition);
        clear->setObjectName(QStringLiteral("macCleanerSearchClear"));
        clear->setVisible(!search->text().trimmed().isEmpty());
        connect(clear, &QAction::triggered, search, &QLineEdit::clear);
        connect(search, &QLineEdit::textChanged, this, [this, id, clear](const QString &text) {
            m_state->_searchByCategory[id] = text;
            clear->setVisible(!text.trimmed().isEmpty());
            if (Category *c = m_state->category(id)) fillItemList(*c);
        });
        row->addWidget(search, 1);
        m_search = search;
        col->addLayout(row);
    } else {
        m_search = nullptr;
    }

    auto *area = new QStackedWidget;
    area->setObjectName(QStringLiteral("macCleanerListArea"));
    m_listArea = area;
    auto *list = new QListView;
    list->setObjectName(QStringLiteral("macCleanerItems"));
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    auto *model = new CleanerItemsModel;
    model->setParent(list);
    list->setModel(model);
    auto *delegate = new CleanerItemDelegate;
    delegate->setParent(list);
    delegate->onToggle = [this, id](const QString &path) { m_state->_toggleItemSelection(id, path); };
    delegate->onReveal = [this](const QString &path) { _showInFinder(path); };
    delegate->onMore = [this, id](const QString &path, const QPoint &) {
        _showItemContextMenu(mapToGlobal(QPoint(width(), height() / 2)), id, path);
    };
    list->setItemDelegate(delegate);
    connect(list, &QWidget::customContextMenuRequested, this, [this, id, list](const QPoint &pos) {
        const QModelIndex index = list->indexAt(pos);
        if (index.isValid()) _showItemContextMenu(list->viewport()->mapToGlobal(pos), id, index.data(Qt::UserRole).toString());
    });
    m_list = list;
    area->addWidget(list);
    col->addWidget(area, 1);
    fillItemList(cat);
    return page;
}

void MacCleanerScreen::fillItemList(Category &cat) {
    if (!m_listArea || !m_list) return;
    // Pages after the list are the notes of the moment; they are made anew each time.
    while (m_listArea->count() > 1) {
        QWidget *w = m_listArea->widget(1);
        m_listArea->removeWidget(w);
        w->deleteLater();
    }
    auto note = [this](const QString &icon, const QString &text, const QString &name) {
        auto *holder = new QWidget;
        cleanerNote(new QVBoxLayout(holder), icon, text, name);
        m_listArea->addWidget(holder);
        m_listArea->setCurrentWidget(holder);
    };
    auto *model = static_cast<CleanerItemsModel *>(m_list->model());
    if (cat.scanning) {
        model->setItems({});
        auto *holder = new QWidget;
        auto *box = new QVBoxLayout(holder);
        box->addStretch();
        auto *spin = new BusySpinner(32, AppTheme::colors().primary);
        spin->setObjectName(QStringLiteral("macCleanerListSpinner"));
        box->addWidget(spin, 0, Qt::AlignHCenter);
        box->addStretch();
        m_listArea->addWidget(holder);
        m_listArea->setCurrentWidget(holder);
        return;
    }
    if (cat.items.isEmpty()) {
        model->setItems({});
        note(QStringLiteral("check_circle"), cat.scanned ? tr_("maccln_nothing_to_clean") : tr_("maccln_not_scanned_click"),
             QStringLiteral("macCleanerEmpty"));
        return;
    }
    const QString query = m_state->_searchByCategory.value(cat.id).trimmed().toLower();
    QList<CleanItem> listed;
    for (const CleanItem &i : std::as_const(cat.items))
        if (query.isEmpty() || i.path.toLower().contains(query)) listed << i;
    model->setItems(listed);
    if (listed.isEmpty()) {
        note(QString(), tr_("maccln_no_match") + QStringLiteral(" \"") + query + QStringLiteral("\"."), QStringLiteral("macCleanerNoMatch"));
        return;
    }
    m_listArea->setCurrentWidget(m_list);
}

// ---- flows that ask --------------------------------------------------------------------------

void MacCleanerScreen::_scanAll() { m_state->_scanAll(); }

void MacCleanerScreen::_stopScan() { m_state->_stopScan(); }

void MacCleanerScreen::_showScanPicker() {
    _ScanPickerDialog::ask(this, m_state->categories).then(this, [this](const std::optional<QSet<QString>> &ids) {
        if (ids && !ids->isEmpty()) m_state->_scanMany(*ids);
    });
}

void MacCleanerScreen::_showSnack(const QString &text) { FloatingMessage::show(this, text); }

void MacCleanerScreen::_openSpaceLens() { RouteStack::pushFrom(this, new SpaceLensScreen); }

void MacCleanerScreen::_cleanSelected() {
    MacCleanerState &s = *m_state;
    const QStringList paths = s.selectedPaths();
    if (paths.isEmpty()) {
        _showSnack(tr_("maccln_pick_one_item"));
        return;
    }
    const qint64 total = s.totalSelectedSize();
    const bool permanent = s._mode == DeleteMode::permanent;
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 440, QStringLiteral("macCleanerConfirmDialog"));
    dialog->setTitle(permanent ? QStringLiteral("delete_forever") : QStringLiteral("delete"),
                     permanent ? tr_("maccln_delete_permanent_q") : tr_("maccln_move_to_trash_q"), permanent ? kCleanerRed : QColor());
    auto *text = Kit::paragraph(QString::number(paths.size()) + QStringLiteral(" item · ") + humanSize(total) + QLatin1Char(' ') +
                                    tr_("maccln_space") + QStringLiteral("\n\n") +
                                    (permanent ? tr_("maccln_permanent_warning") : tr_("maccln_trash_note")),
                                c.onSurface, 13);
    text->setObjectName(QStringLiteral("dialogText"));
    dialog->content()->addWidget(text);
    auto *cancel = Kit::textButton(tr_("maccln_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(permanent ? kCleanerRed : c.primary, QString(),
                                 permanent ? tr_("maccln_delete_permanent") : tr_("maccln_move"));
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    // The screen as context: a confirmation given after the screen has gone does nothing.
    connect(ok, &QPushButton::clicked, this, [this, dialog] {
        dialog->close();
        m_state->_clean().then(this, [this](const CleanResult &r) {
            const auto &c = AppTheme::colors();
            auto *done = new CardDialog(this, 440, QStringLiteral("macCleanerResultDialog"));
            done->setTitle(QStringLiteral("check_circle"), tr_("maccln_done_title"), kCleanerGreen);
            QString body = QString::number(r.cleanedCount) + QLatin1Char(' ') + tr_("maccln_items_cleaned") + QLatin1Char('\n') +
                           humanSize(r.cleanedSize) + QLatin1Char(' ') + tr_("maccln_space_freed");
            if (!r.failures.isEmpty())
                body += QStringLiteral("\n\n") + QString::number(r.failures.size()) + QLatin1Char(' ') + tr_("maccln_items_failed") +
                        QLatin1Char('\n') + r.failures.mid(0, 5).join(QLatin1Char('\n'));
            auto *label = Kit::paragraph(body, c.onSurface, 13);
            label->setObjectName(QStringLiteral("dialogText"));
            done->content()->addWidget(label);
            auto *okButton = Kit::filledButton(c.primary, QString(), QStringLiteral("OK"));
            okButton->setObjectName(QStringLiteral("dialogOk"));
            connect(okButton, &QPushButton::clicked, done, &QWidget::close);
            done->actions()->addWidget(okButton);
            done->open();
        });
    });
    dialog->open();
}

// ---- item actions ----------------------------------------------------------------------------

QMenu *MacCleanerScreen::_showItemContextMenu(const QPoint &globalPos, const QString &categoryId, const QString &path) {
    const auto &c = AppTheme::colors();
    bool selected = false;
    if (Category *cat = m_state->category(categoryId))
        for (const CleanItem &i : std::as_const(cat->items))
            if (i.path == path) selected = i.selected;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("macCleanerItemMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const QString &icon, const QString &text, const char *name, std::function<void()> run) {
        QAction *a = menu->addAction(MaterialIcons::icon(icon, c.onSurface, 18), Kit::buttonText(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, std::move(run));
    };
    add(QStringLiteral("folder_open"), QStringLiteral("Show in Finder"), "finder", [this, path] { _showInFinder(path); });
    add(QStringLiteral("terminal"), QStringLiteral("Open in Terminal"), "terminal", [this, path] { _openInTerminal(path); });
    add(QStringLiteral("content_copy"), QStringLiteral("Copy Path"), "copy", [this, path] { _copyPath(path); });
    menu->addSeparator();
    add(selected ? QStringLiteral("check_box_outline_blank") : QStringLiteral("check_box"),
        selected ? tr_("maccln_deselect") : tr_("maccln_select_item"), "toggle",
        [this, categoryId, path] { m_state->_toggleItemSelection(categoryId, path); });
    menu->popup(globalPos);
    return menu;
}

void MacCleanerScreen::_showInFinder(const QString &path) {
    FileReveal::reveal(path).then(this, [this](const FileReveal::Outcome &outcome) {
        if (!outcome.started) _showSnack(tr_("maccln_open_finder_failed") + QLatin1Char(' ') + outcome.error);
    });
}

void MacCleanerScreen::_openInTerminal(const QString &path) {
    const TerminalLauncher::Outcome outcome = TerminalLauncher::openIn(TerminalLauncher::folderFor(path));
    if (!outcome.started) _showSnack(tr_("maccln_open_terminal_failed") + QLatin1Char(' ') + outcome.error);
}

void MacCleanerScreen::_copyPath(const QString &path) {
    QGuiApplication::clipboard()->setText(path);
    _showSnack(tr_("maccln_path_copied") + QLatin1Char(' ') + path);
}

WF_TOOL_SCREEN(mac_cleaner, [](const ToolScreenContext &) -> QWidget * { return new MacCleanerScreen; });
