#include "presentation/screens/dbi/dbi_dashboard_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/dbi/dbi_stores.h"
#include "presentation/providers/connection_provider.h"
#include "core/utils/store_registry.h"
#include "presentation/screens/dbi/dbi_dashboard_dialogs.h"
#include "presentation/screens/dbi/dbi_dashboard_layout.h"
#include "presentation/screens/dbi/dbi_dashboard_tile_view.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

// Continues `future` on the screen; `next` runs only while the screen lives.
template <typename T, typename F> void dashThen(QObject *screen, QFuture<T> future, F next) {
    if constexpr (std::is_void_v<T>)
        table_tools::onSettled(screen, future, next, [next](const QString &) { next(); });
    else
        table_tools::onSettled(screen, future, next, [next](const QString &) { next(T{}); });
}

QWidget *dashBar(QWidget *parent) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("dbiDashBar"));
    bar->setFixedHeight(52);
    return bar;
}

} // namespace

DbiDashboardScreen::DbiDashboardScreen(SessionPool *pool, QWidget *parent)
    : QWidget(parent), m_pool(pool ? pool : &SessionPool::instance()) {
    setObjectName(QStringLiteral("dbiDashboardScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_builtDark = AppTheme::isDark();
    redraw();
    m_loaded = _loadAll();
}

DbiDashboardScreen::~DbiDashboardScreen() {
    // The tile views give their sessions back as they go.
    for (const HeldView &h : std::as_const(m_views)) delete h.view.data();
    for (const HeldView &h : std::as_const(m_detached)) delete h.view.data();
}

DbiDashboard *DbiDashboardScreen::open() {
    return m_open && *m_open >= 0 && *m_open < m_dashboards.size() ? &m_dashboards[*m_open] : nullptr;
}

const DbiDashboard *DbiDashboardScreen::open() const {
    return m_open && *m_open >= 0 && *m_open < m_dashboards.size() ? &m_dashboards[*m_open] : nullptr;
}

_DbiDashboardGrid *DbiDashboardScreen::grid() const { return m_grid.data(); }

QList<_DashboardTileView *> DbiDashboardScreen::tileViews() const {
    QList<_DashboardTileView *> out;
    for (const HeldView &h : m_views) out << h.view.data();
    return out;
}

// --- loading and saving ---

QFuture<void> DbiDashboardScreen::_loadAll() {
    auto done = async::startedPromise<void>();
    dashThen(this, DbiDashboardStore::loadAll(), [this, done](const QList<DbiDashboard> &dashboards) {
        dashThen(this, _loadWorksheets(), [this, done, dashboards](const QList<DbiWorksheet> &worksheets) {
            m_dashboards = dashboards;
            m_worksheets = worksheets;
            m_loading = false;
            redraw();
            done->finish();
        });
    });
    return done->future();
}

QFuture<QList<DbiWorksheet>> DbiDashboardScreen::_loadWorksheets() { return DbiWorksheetStore::loadAll(); }

// Save failures are not reported: every continuation treats a failed save as done.
QFuture<void> DbiDashboardScreen::_persist() { return DbiDashboardStore::saveAll(m_dashboards); }

QFuture<std::optional<QString>> DbiDashboardScreen::_promptText(const QString &title, const QString &label, const QString &initial) {
    return dbidash::_TextPromptDialog::ask(this, title, label, initial);
}

// --- dashboards ---

QFuture<void> DbiDashboardScreen::_createDashboard() {
    auto done = async::startedPromise<void>();
    dashThen(this, _promptText(QStringLiteral("Dashboard baru"), QStringLiteral("Nama dashboard")),
             [this, done](const std::optional<QString> &answer) {
                 const QString name = answer ? answer->trimmed() : QString();
                 if (name.isEmpty()) return done->finish();
                 DbiDashboard d;
                 d.name = name;
                 m_dashboards << d;
                 m_open = int(m_dashboards.size()) - 1;
                 m_editMode = true;
                 redraw();
                 dashThen(this, _persist(), [done] { done->finish(); });
             });
    return done->future();
}

QFuture<void> DbiDashboardScreen::_renameDashboard() {
    const DbiDashboard *d = open();
    if (!d) return async::ready();
    const int at = *m_open;
    auto done = async::startedPromise<void>();
    dashThen(this, _promptText(QStringLiteral("Ubah nama"), QStringLiteral("Nama dashboard"), d->name),
             [this, done, at](const std::optional<QString> &answer) {
                 const QString name = answer ? answer->trimmed() : QString();
                 if (name.isEmpty() || at >= m_dashboards.size()) return done->finish();
                 m_dashboards[at].name = name;
                 redraw();
                 dashThen(this, _persist(), [done] { done->finish(); });
             });
    return done->future();
}

QFuture<void> DbiDashboardScreen::_deleteDashboard(int position) {
    if (position < 0 || position >= m_dashboards.size()) return async::ready();
    table_tools::ConfirmSpec spec;
    spec.objectName = QStringLiteral("dbiDashDeleteDialog");
    spec.title = QStringLiteral("Hapus dashboard?");
    spec.text = QStringLiteral("\"") + m_dashboards[position].name + QStringLiteral("\" akan dihapus.");
    spec.cancelText = QStringLiteral("Batal");
    spec.confirmText = QStringLiteral("Hapus");
    spec.danger = true;
    const DbiDashboard asked = m_dashboards[position];
    auto done = async::startedPromise<void>();
    dashThen(this, table_tools::confirm(this, spec), [this, done, position, asked](bool yes) {
        // The list may have changed while the dialog was open: remove what was asked about.
        if (!yes || position >= m_dashboards.size() || !(m_dashboards[position] == asked)) return done->finish();
        m_dashboards.removeAt(position);
        redraw();
        dashThen(this, _persist(), [done] { done->finish(); });
    });
    return done->future();
}

void DbiDashboardScreen::_openDashboard(int position) {
    if (position < 0 || position >= m_dashboards.size()) return;
    m_open = position;
    m_editMode = m_dashboards[position].tiles.isEmpty();
    m_moving.reset();
    m_resizing.reset();
    redraw();
}

void DbiDashboardScreen::_backToList() {
    m_open.reset();
    m_editMode = false;
    m_moving.reset();
    m_resizing.reset();
    redraw();
}

void DbiDashboardScreen::_toggleMode() {
    m_editMode = !m_editMode;
    m_moving.reset();
    m_resizing.reset();
    m_moveOffset = m_resizeOffset = QPointF();
    if (!m_editMode) ++m_refreshCounter;
    redraw();
}

void DbiDashboardScreen::_refreshAll() {
    ++m_refreshCounter;
    redraw();
}

// --- tiles ---

std::optional<DbiWorksheet> DbiDashboardScreen::_worksheetFor(const DbiDashboardTile &tile) const {
    return dbidash::worksheetFor(tile, m_worksheets);
}

std::optional<ConnectionProfile> DbiDashboardScreen::_profileFor(const DbiWorksheet &worksheet) const {
    if (!worksheet.connectionId || !StoreRegistry::current()) return std::nullopt;
    for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
        if (p.id == *worksheet.connectionId) return p;
    return std::nullopt;
}

QFuture<void> DbiDashboardScreen::_addTile() {
    if (m_worksheets.isEmpty()) {
        FloatingMessage::show(this, QStringLiteral("Belum ada worksheet tersimpan. Simpan dari DBI dulu."), 4000);
        return async::ready();
    }
    const std::optional<int> at = m_open;
    auto done = async::startedPromise<void>();
    dashThen(this, dbidash::_PickWorksheetDialog::ask(this, m_worksheets), [this, done, at](const std::optional<DbiWorksheet> &ws) {
        DbiDashboard *d = open();
        if (!ws || !d || m_open != at) return done->finish();
        DbiDashboardTile tile;
        tile.worksheetName = ws->name;
        tile.worksheetTable = ws->table;
        tile.x = 0;
        tile.y = dbidash::nextTileY(d->tiles);
        tile.w = 6;
        tile.h = 3;
        d->tiles << tile;
        redraw();
        dashThen(this, _persist(), [done] { done->finish(); });
    });
    return done->future();
}

QFuture<void> DbiDashboardScreen::_removeTile(int position) {
    DbiDashboard *d = open();
    if (!d || position < 0 || position >= d->tiles.size()) return async::ready();
    d->tiles.removeAt(position);
    m_moving.reset();
    m_resizing.reset();
    redraw();
    return _persist();
}

QFuture<void> DbiDashboardScreen::_renameTile(int position) {
    const DbiDashboard *d = open();
    if (!d || position < 0 || position >= d->tiles.size()) return async::ready();
    const int at = *m_open;
    const DbiDashboardTile asked = d->tiles[position];
    auto done = async::startedPromise<void>();
    dashThen(this, _promptText(QStringLiteral("Judul tile"), QStringLiteral("Judul (kosong = nama worksheet)"), asked.title.value_or(QString())),
             [this, done, at, position, asked](const std::optional<QString> &answer) {
                 if (!answer || at >= m_dashboards.size() || position >= m_dashboards[at].tiles.size() ||
                     !(m_dashboards[at].tiles[position] == asked))
                     return done->finish();
                 const QString title = answer->trimmed();
                 m_dashboards[at].tiles[position].title = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
                 redraw();
                 dashThen(this, _persist(), [done] { done->finish(); });
             });
    return done->future();
}

void DbiDashboardScreen::_commitMove(int position, double cellWidth) {
    DbiDashboard *d = open();
    if (d && position >= 0 && position < d->tiles.size()) d->tiles[position] = dbidash::committedMove(d->tiles[position], cellWidth, m_moveOffset);
    m_moving.reset();
    m_moveOffset = QPointF();
    (void)_persist();
}

void DbiDashboardScreen::_commitResize(int position, double cellWidth) {
    DbiDashboard *d = open();
    if (d && position >= 0 && position < d->tiles.size())
        d->tiles[position] = dbidash::committedResize(d->tiles[position], cellWidth, m_resizeOffset);
    m_resizing.reset();
    m_resizeOffset = QPointF();
    (void)_persist();
}

void DbiDashboardScreen::_beginDrag(int position, bool resize) {
    if (!m_editMode) return;
    if (resize) {
        m_resizing = position;
        m_resizeOffset = QPointF();
    } else {
        m_moving = position;
        m_moveOffset = QPointF();
    }
    if (m_grid) m_grid->relayout();
}

void DbiDashboardScreen::_dragBy(QPointF delta) {
    if (m_resizing)
        m_resizeOffset += delta;
    else if (m_moving)
        m_moveOffset += delta;
    else
        return;
    if (m_grid) m_grid->relayout();
}

void DbiDashboardScreen::_endDrag() {
    const double cw = m_grid ? m_grid->cellWidth() : 0;
    if (m_resizing)
        _commitResize(*m_resizing, cw);
    else if (m_moving)
        _commitMove(*m_moving, cw);
    else
        return;
    // The card that ended the drag is still handling its event: rebuild after it.
    QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

// --- dashboard filters ---

QStringList DbiDashboardScreen::_candidateFields() const {
    const DbiDashboard *d = open();
    return dbidash::candidateFields(d ? d->tiles : QList<DbiDashboardTile>{}, m_worksheets);
}

QFuture<void> DbiDashboardScreen::_addGlobalFilter() {
    if (!open()) return async::ready();
    const QStringList fields = _candidateFields();
    if (fields.isEmpty()) {
        FloatingMessage::show(this, QStringLiteral("Tambahkan tile dulu agar field tersedia"), 4000);
        return async::ready();
    }
    const int at = *m_open;
    auto done = async::startedPromise<void>();
    dashThen(this, dbidash::_GlobalFilterDialog::ask(this, fields, std::nullopt), [this, done, at](const std::optional<DbiGlobalFilter> &f) {
        if (!f || at >= m_dashboards.size()) return done->finish();
        m_dashboards[at].globalFilters << *f;
        ++m_refreshCounter;
        redraw();
        dashThen(this, _persist(), [done] { done->finish(); });
    });
    return done->future();
}

QFuture<void> DbiDashboardScreen::_editGlobalFilter(int position) {
    const DbiDashboard *d = open();
    if (!d || position < 0 || position >= d->globalFilters.size()) return async::ready();
    const int at = *m_open;
    const DbiGlobalFilter asked = d->globalFilters[position];
    auto done = async::startedPromise<void>();
    dashThen(this, dbidash::_GlobalFilterDialog::ask(this, _candidateFields(), asked),
             [this, done, at, position, asked](const std::optional<DbiGlobalFilter> &f) {
                 if (!f || at >= m_dashboards.size() || position >= m_dashboards[at].globalFilters.size() ||
                     !(m_dashboards[at].globalFilters[position] == asked))
                     return done->finish();
                 m_dashboards[at].globalFilters[position] = *f;
                 ++m_refreshCounter;
                 redraw();
                 dashThen(this, _persist(), [done] { done->finish(); });
             });
    return done->future();
}

void DbiDashboardScreen::_removeGlobalFilter(int position) {
    DbiDashboard *d = open();
    if (!d || position < 0 || position >= d->globalFilters.size()) return;
    d->globalFilters.removeAt(position);
    ++m_refreshCounter;
    redraw();
    (void)_persist();
}

// --- tile views across rebuilds ---

void DbiDashboardScreen::detachTileViews() {
    m_detached = std::exchange(m_views, {});
    for (const HeldView &h : std::as_const(m_detached))
        if (h.view) {
            h.view->hide();
            h.view->setParent(this);
        }
}

_DashboardTileView *DbiDashboardScreen::takeTileView(int position, const QString &identity) {
    if (position < 0 || position >= m_detached.size()) return nullptr;
    HeldView &h = m_detached[position];
    if (!h.view || h.identity != identity) return nullptr;
    return std::exchange(h.view, nullptr).data();
}

void DbiDashboardScreen::dropDetachedViews() {
    for (const HeldView &h : std::as_const(m_detached)) delete h.view.data();
    m_detached.clear();
}

// --- faces ---

void DbiDashboardScreen::redraw() {
    m_builtDark = AppTheme::isDark();
    detachTileViews();
    m_grid = nullptr;
    Kit::clearLayout(m_root);
    delete m_newButton.data();
    const DbiDashboard *d = open();
    m_views.clear();
    if (d && !m_editMode) m_views.resize(d->tiles.size());
    if (m_loading)
        m_root->addWidget(_buildLoading(), 1);
    else if (!d)
        m_root->addWidget(_buildList(), 1);
    else
        m_root->addWidget(_buildWorkspace(), 1);
    dropDetachedViews();
    placeNewButton();
}

QWidget *DbiDashboardScreen::_buildLoading() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("dbiDashLoading"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    auto *bar = dashBar(page);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(Kit::label(QStringLiteral("DBI Dashboards"), c.onSurface, 16, QFont::Bold, bar));
    row->addStretch(1);
    col->addWidget(bar);
    col->addStretch(1);
    col->addWidget(new BusySpinner(32, c.primary, page), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return page;
}

QWidget *DbiDashboardScreen::_buildList() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("dbiDashList"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = dashBar(page);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QStringLiteral("Kembali"), 22, bar);
    back->setObjectName(QStringLiteral("dbiDashClose"));
    connect(back, &QPushButton::clicked, this, &DbiDashboardScreen::backRequested);
    row->addWidget(back);
    row->addWidget(Kit::iconLabel(QStringLiteral("dashboard"), c.primary, 22, bar));
    row->addWidget(Kit::label(QStringLiteral("DBI Dashboards"), c.onSurface, 16, QFont::Bold, bar));
    row->addStretch(1);
    col->addWidget(bar);
    col->addWidget(Kit::divider(page));

    if (m_dashboards.isEmpty()) {
        auto *empty = new QWidget(page);
        empty->setObjectName(QStringLiteral("dbiDashEmpty"));
        auto *ec = new QVBoxLayout(empty);
        ec->addStretch(1);
        ec->addWidget(Kit::iconLabel(QStringLiteral("dashboard"), AppTheme::withOpacity(c.onSurfaceVariant, 0.35), 72, empty), 0,
                      Qt::AlignHCenter);
        ec->addWidget(Kit::label(QStringLiteral("Belum ada dashboard"), c.onSurfaceVariant, 15, QFont::Normal, empty), 0,
                      Qt::AlignHCenter);
        ec->addStretch(1);
        col->addWidget(empty, 1);
        return page;
    }
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *holder = new QWidget;
    auto *list = new QVBoxLayout(holder);
    list->setContentsMargins(16, 16, 16, 88); // room under the floating button
    list->setSpacing(8);
    for (int i = 0; i < m_dashboards.size(); ++i) {
        const DbiDashboard &d = m_dashboards[i];
        auto *tap = new Kit::TapRow([this, i] { _openDashboard(i); }, holder);
        tap->setObjectName(QStringLiteral("dbiDashCard"));
        tap->setCursor(Qt::PointingHandCursor);
        auto *tl = new QVBoxLayout(tap);
        tl->setContentsMargins(0, 0, 0, 0);
        auto *card = new QFrame(tap);
        card->setObjectName(QStringLiteral("dbiDashCardFrame"));
        card->setStyleSheet(QStringLiteral("QFrame#dbiDashCardFrame { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
        tl->addWidget(card);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(14, 10, 8, 10);
        line->setSpacing(12);
        line->addWidget(Kit::iconLabel(QStringLiteral("dashboard"), c.primary, 24, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::styled(new ElidedLabel(d.name, card), c.onSurface, 14, QFont::DemiBold));
        auto *info = Kit::label(QString::number(d.tiles.size()) + QStringLiteral(" tile \u00B7 ") + QString::number(d.globalFilters.size()) +
                                    QStringLiteral(" filter global"),
                                c.onSurfaceVariant, 12, QFont::Normal, card);
        info->setObjectName(QStringLiteral("dbiDashCardInfo"));
        texts->addWidget(info);
        line->addLayout(texts, 1);
        auto *del = Kit::iconButton(QStringLiteral("delete_outline"), c.error, QStringLiteral("Hapus"), 20, card);
        del->setObjectName(QStringLiteral("dbiDashDelete"));
        connect(del, &QPushButton::clicked, this, [this, i] { (void)_deleteDashboard(i); });
        line->addWidget(del);
        list->addWidget(tap);
    }
    list->addStretch(1);
    scroll->setWidget(holder);
    col->addWidget(scroll, 1);
    return page;
}

QWidget *DbiDashboardScreen::titleBar(QWidget *parent) {
    const auto &c = AppTheme::colors();
    const DbiDashboard *d = open();
    auto *bar = dashBar(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(6);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QStringLiteral("Kembali ke daftar"), 22, bar);
    back->setObjectName(QStringLiteral("dbiDashBack"));
    connect(back, &QPushButton::clicked, this, [this] { _backToList(); }, Qt::QueuedConnection);
    row->addWidget(back);
    auto *titleTap = new Kit::TapRow(
        [this] {
            if (m_editMode) (void)_renameDashboard();
        },
        bar);
    titleTap->setObjectName(QStringLiteral("dbiDashTitle"));
    auto *tl = new QHBoxLayout(titleTap);
    tl->setContentsMargins(4, 0, 4, 0);
    tl->setSpacing(6);
    auto *title = Kit::styled(new ElidedLabel(d->name, titleTap), c.onSurface, 16, QFont::Bold);
    title->setObjectName(QStringLiteral("dbiDashTitleText"));
    tl->addWidget(title, 0);
    if (m_editMode) {
        tl->addWidget(Kit::iconLabel(QStringLiteral("edit"), c.onSurfaceVariant, 16, titleTap));
        titleTap->setCursor(Qt::PointingHandCursor);
    }
    row->addWidget(titleTap, 0);
    row->addStretch(1);
    auto action = [&](const QString &icon, const QString &tip, const QString &name, std::function<void()> op) {
        auto *b = Kit::iconButton(icon, c.onSurface, tip, 20, bar);
        b->setObjectName(name);
        // Each action rebuilds this bar: run it after the click.
        connect(b, &QPushButton::clicked, this, [op] { op(); }, Qt::QueuedConnection);
        row->addWidget(b);
        return b;
    };
    if (!m_editMode) action(QStringLiteral("refresh"), QStringLiteral("Refresh semua"), QStringLiteral("dbiDashRefresh"), [this] { _refreshAll(); });
    if (m_editMode)
        action(QStringLiteral("add_chart"), QStringLiteral("Tambah worksheet"), QStringLiteral("dbiDashAddTile"), [this] { (void)_addTile(); });
    action(m_editMode ? QStringLiteral("visibility") : QStringLiteral("edit"),
           m_editMode ? QStringLiteral("Selesai (mode lihat)") : QStringLiteral("Edit tata letak"), QStringLiteral("dbiDashMode"),
           [this] { _toggleMode(); });
    return bar;
}

QWidget *DbiDashboardScreen::_filterChip(int position, const DbiGlobalFilter &filter, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QColor tone = filter.isActive() ? c.primary : c.onSurfaceVariant;
    auto *chip = new Kit::TapRow([this, position] { (void)_editGlobalFilter(position); }, parent);
    chip->setObjectName(QStringLiteral("dbiGlobalChip"));
    chip->setCursor(Qt::PointingHandCursor);
    auto *outer = new QHBoxLayout(chip);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(chip);
    frame->setObjectName(QStringLiteral("dbiGlobalChipFrame"));
    frame->setStyleSheet(QStringLiteral("QFrame#dbiGlobalChipFrame { border: 1px solid %1; border-radius: 14px; background: %2; }")
                             .arg(AppTheme::css(AppTheme::withOpacity(tone, 0.8)), AppTheme::css(AppTheme::withOpacity(tone, 0.08))));
    outer->addWidget(frame);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(4);
    row->addWidget(Kit::iconLabel(filter.kind == DbiFilterKind::dateRange ? QStringLiteral("date_range") : QStringLiteral("checklist"), tone, 14,
                                  frame),
                   0, Qt::AlignVCenter);
    auto *text = Kit::label(filter.field + QStringLiteral(": ") + filter.summary(), tone, 12, QFont::DemiBold, frame);
    text->setObjectName(QStringLiteral("dbiGlobalChipText"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    auto *close = Kit::iconButton(QStringLiteral("close"), tone, QString(), 14, frame);
    close->setObjectName(QStringLiteral("dbiGlobalChipClose"));
    close->setFixedSize(18, 18);
    connect(close, &QPushButton::clicked, this, [this, position] { _removeGlobalFilter(position); }, Qt::QueuedConnection);
    row->addWidget(close, 0, Qt::AlignVCenter);
    return chip;
}

QWidget *DbiDashboardScreen::_filterBar(QWidget *parent) {
    const auto &c = AppTheme::colors();
    const DbiDashboard *d = open();
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("dbiFilterBar"));
    bar->setMinimumHeight(48);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(QStringLiteral("filter_list"), c.onSurfaceVariant, 18, bar), 0, Qt::AlignVCenter);
    auto *holder = new QWidget(bar);
    auto *flow = new FlowLayout(holder, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    if (d->globalFilters.isEmpty()) {
        QFont f = Kit::bodyFont(12);
        f.setItalic(true);
        auto *hint = Kit::label(QStringLiteral("Filter global (berlaku ke semua tile yang punya field)"), c.onSurfaceVariant, f, holder);
        hint->setObjectName(QStringLiteral("dbiFilterHint"));
        flow->addWidget(hint);
    } else {
        for (int i = 0; i < d->globalFilters.size(); ++i) flow->addWidget(_filterChip(i, d->globalFilters[i], holder));
    }
    row->addWidget(holder, 1, Qt::AlignVCenter);
    auto *add = Kit::textButton(QStringLiteral("Filter"), bar);
    Kit::setButtonIcon(add, QStringLiteral("add"), c.primary, 16);
    add->setObjectName(QStringLiteral("dbiAddFilter"));
    connect(add, &QPushButton::clicked, this, [this] { (void)_addGlobalFilter(); }, Qt::QueuedConnection);
    row->addWidget(add, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *DbiDashboardScreen::_buildWorkspace() {
    const auto &c = AppTheme::colors();
    const DbiDashboard *d = open();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("dbiDashWorkspace"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(titleBar(page));
    col->addWidget(Kit::divider(page));
    col->addWidget(_filterBar(page));
    col->addWidget(Kit::divider(page));
    if (d->tiles.isEmpty()) {
        auto *empty = new QWidget(page);
        empty->setObjectName(QStringLiteral("dbiGridEmpty"));
        auto *ec = new QVBoxLayout(empty);
        ec->setSpacing(10);
        ec->addStretch(1);
        ec->addWidget(Kit::iconLabel(QStringLiteral("add_chart"), AppTheme::withOpacity(c.onSurfaceVariant, 0.35), 64, empty), 0,
                      Qt::AlignHCenter);
        ec->addWidget(Kit::label(QStringLiteral("Belum ada tile"), c.onSurfaceVariant, 15, QFont::Normal, empty), 0, Qt::AlignHCenter);
        auto *add = Kit::pill(c.primary, QStringLiteral("add"), QStringLiteral("Tambah worksheet"), 0.14, 0.0);
        add->setObjectName(QStringLiteral("dbiGridAdd"));
        connect(
            add, &QPushButton::clicked, this,
            [this] {
                if (!m_editMode) _toggleMode();
                (void)_addTile();
            },
            Qt::QueuedConnection);
        ec->addWidget(add, 0, Qt::AlignHCenter);
        ec->addStretch(1);
        col->addWidget(empty, 1);
        return page;
    }
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("dbiDashScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new _DbiDashboardGrid(this);
    scroll->setWidget(m_grid);
    col->addWidget(scroll, 1);
    return page;
}

void DbiDashboardScreen::placeNewButton() {
    if (m_loading || open()) return;
    if (!m_newButton) {
        auto *fab = Kit::filledButton(AppTheme::colors().primary, QStringLiteral("add"), QStringLiteral("Dashboard baru"), this);
        fab->setObjectName(QStringLiteral("dbiDashNew"));
        fab->setMinimumHeight(44);
        connect(fab, &QPushButton::clicked, this, [this] { (void)_createDashboard(); }, Qt::QueuedConnection);
        m_newButton = fab;
    }
    m_newButton->adjustSize();
    m_newButton->move(width() - m_newButton->width() - 20, height() - m_newButton->height() - 20);
    m_newButton->show();
    m_newButton->raise();
}

void DbiDashboardScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_newButton) placeNewButton();
}

void DbiDashboardScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_builtDark != AppTheme::isDark()) redraw();
}
