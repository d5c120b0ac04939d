#include "presentation/screens/dbi/dbi_dashboard_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/dbi/dbi_dashboard_layout.h"
#include "presentation/screens/dbi/dbi_dashboard_tile_view.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

// --- the grid ---

_DbiDashboardGrid::_DbiDashboardGrid(DbiDashboardScreen *screen, QWidget *parent) : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("dbiDashGrid"));
    const DbiDashboard *d = screen->open();
    const int count = d ? int(d->tiles.size()) : 0;
    for (int i = 0; i < count; ++i) {
        QWidget *card = screen->editMode() ? static_cast<QWidget *>(new _DbiEditCard(screen, i, this)) : viewCard(i);
        m_cards << card;
    }
    setFixedHeight(gridHeight());
}

double _DbiDashboardGrid::cellWidth() const { return width() / double(dbidash::kColumns); }

int _DbiDashboardGrid::gridHeight() const {
    const DbiDashboard *d = m_screen->open();
    return dbidash::gridRows(d ? d->tiles : QList<DbiDashboardTile>{}, m_screen->editMode()) * dbidash::kRowHeight;
}

QList<QWidget *> _DbiDashboardGrid::cards() const {
    QList<QWidget *> out;
    for (const QPointer<QWidget> &c : m_cards) out << c.data();
    return out;
}

void _DbiDashboardGrid::relayout() {
    const DbiDashboard *d = m_screen->open();
    if (!d) return;
    const double cw = cellWidth();
    for (int i = 0; i < m_cards.size() && i < d->tiles.size(); ++i) {
        QWidget *card = m_cards[i];
        if (!card) continue;
        const QPointF move = m_screen->movingTile() == i ? m_screen->moveOffset() : QPointF();
        const QPointF grow = m_screen->resizingTile() == i ? m_screen->resizeOffset() : QPointF();
        const QRectF r = dbidash::tileRect(d->tiles[i], cw, move, grow)
                             .adjusted(dbidash::kInset, dbidash::kInset, -dbidash::kInset, -dbidash::kInset);
        card->setGeometry(r.toRect());
        card->raise(); // list order: a later tile over an earlier one
        card->update();
    }
}

void _DbiDashboardGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

QWidget *_DbiDashboardGrid::viewCard(int position) {
    const auto &c = AppTheme::colors();
    const DbiDashboardTile tile = m_screen->open()->tiles[position];
    const std::optional<DbiWorksheet> ws = m_screen->_worksheetFor(tile);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("dbiViewCard"));
    card->setStyleSheet(QStringLiteral("QFrame#dbiViewCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    // _tileHeader
    auto *header = new QWidget(card);
    header->setFixedHeight(30);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(10, 0, 10, 0);
    hl->setSpacing(6);
    auto *title = Kit::styled(new ElidedLabel(tile.displayTitle(), header), c.onSurface, 13, QFont::Bold);
    title->setObjectName(QStringLiteral("dbiViewTitle"));
    hl->addWidget(title, 1);
    if (ws) {
        auto *kind = Kit::label(dbi::chartTypeLabel(ws->chartType), c.onSurfaceVariant, 11, QFont::Normal, header);
        kind->setObjectName(QStringLiteral("dbiViewKind"));
        hl->addWidget(kind);
    }
    col->addWidget(header);
    col->addWidget(Kit::divider(card));
    if (!ws) {
        // _tileMessage
        auto *box = new QWidget(card);
        box->setObjectName(QStringLiteral("dbiTileMissing"));
        auto *bl = new QVBoxLayout(box);
        bl->addStretch(1);
        bl->addWidget(Kit::iconLabel(QStringLiteral("link_off"), c.onSurfaceVariant, 26, box), 0, Qt::AlignHCenter);
        auto *text = Kit::paragraph(QStringLiteral("Worksheet \"") + tile.worksheetName + QStringLiteral("\" tidak ditemukan"),
                                    c.onSurfaceVariant, 12, QFont::Normal, box);
        text->setObjectName(QStringLiteral("dbiTileMissingText"));
        text->setAlignment(Qt::AlignCenter);
        bl->addWidget(text);
        bl->addStretch(1);
        col->addWidget(box, 1);
        return card;
    }
    const QString identity = dbidash::tileIdentity(tile, m_screen->refreshCounter());
    _DashboardTileView *view = m_screen->takeTileView(position, identity);
    const std::optional<ConnectionProfile> profile = m_screen->_profileFor(*ws);
    if (view) {
        view->setParent(card);
        view->setParameters(*ws, profile, m_screen->refreshCounter());
    } else {
        const QPointer<DbiDashboardScreen> screen(m_screen);
        view = new _DashboardTileView(
            *ws, profile,
            [screen] {
                const DbiDashboard *d = screen ? screen->open() : nullptr;
                return d ? d->globalFilters : QList<DbiGlobalFilter>{};
            },
            m_screen->refreshCounter(), m_screen->pool(), card);
    }
    m_screen->m_views[position] = {identity, view};
    col->addWidget(view, 1);
    view->show();
    return card;
}

// --- the edit card ---

_DbiEditCard::_DbiEditCard(DbiDashboardScreen *screen, int position, QWidget *parent)
    : QFrame(parent), m_screen(screen), m_position(position) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("dbiEditCard"));
    setCursor(Qt::SizeAllCursor);
    const DbiDashboardTile tile = screen->open()->tiles[position];
    const std::optional<DbiWorksheet> ws = screen->_worksheetFor(tile);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 6, 4, 4);
    col->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(Kit::iconLabel(QStringLiteral("drag_indicator"), c.onSurfaceVariant, 18, this));
    top->addWidget(Kit::styled(new ElidedLabel(tile.displayTitle(), this), c.onSurface, 13, QFont::Bold), 1);
    auto *retitle = Kit::iconButton(QStringLiteral("title"), c.onSurfaceVariant, QStringLiteral("Judul tile"), 16, this);
    retitle->setObjectName(QStringLiteral("dbiEditTitle"));
    retitle->setCursor(Qt::PointingHandCursor);
    connect(retitle, &QPushButton::clicked, this, [screen, position] { (void)screen->_renameTile(position); });
    top->addWidget(retitle);
    auto *remove = Kit::iconButton(QStringLiteral("close"), c.error, QStringLiteral("Hapus tile"), 16, this);
    remove->setObjectName(QStringLiteral("dbiEditRemove"));
    remove->setCursor(Qt::PointingHandCursor);
    // Removing rebuilds the grid that holds this card: leave the click first.
    connect(remove, &QPushButton::clicked, screen, [screen, position] { (void)screen->_removeTile(position); }, Qt::QueuedConnection);
    top->addWidget(remove);
    col->addLayout(top);
    const QString info = !ws ? QStringLiteral("Worksheet tidak ditemukan")
                             : dbi::chartTypeLabel(ws->chartType) + QStringLiteral(" \u00B7 ") + (ws->inMemory ? QStringLiteral("snapshot") : ws->table);
    auto *infoLabel = Kit::styled(new ElidedLabel(info, this), c.onSurfaceVariant, 11);
    infoLabel->setObjectName(QStringLiteral("dbiEditInfo"));
    col->addWidget(infoLabel);
    col->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    auto *size = Kit::label(QString::number(tile.w) + QStringLiteral("\u00D7") + QString::number(tile.h), c.onSurfaceVariant,
                            AppTheme::monospaceFont(8), this);
    size->setObjectName(QStringLiteral("dbiEditSize"));
    bottom->addWidget(size, 0, Qt::AlignBottom);
    bottom->addStretch(1);
    m_handle = Kit::iconLabel(QStringLiteral("open_in_full"), c.primary, 14, this);
    m_handle->setObjectName(QStringLiteral("dbiEditResize"));
    m_handle->setFixedSize(dbidash::kHandle, dbidash::kHandle);
    m_handle->setAlignment(Qt::AlignCenter);
    m_handle->setCursor(Qt::SizeFDiagCursor);
    bottom->addWidget(m_handle, 0, Qt::AlignBottom);
    col->addLayout(bottom);
}

void _DbiEditCard::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    m_dragging = true;
    m_last = event->globalPosition();
    m_screen->_beginDrag(m_position, m_handle->geometry().contains(event->position().toPoint()));
    event->accept();
}

void _DbiEditCard::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging) return QFrame::mouseMoveEvent(event);
    const QPointF now = event->globalPosition();
    m_screen->_dragBy(now - m_last);
    m_last = now;
    event->accept();
}

void _DbiEditCard::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragging || event->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(event);
    m_dragging = false;
    event->accept();
    m_screen->_endDrag(); // rebuilds the grid later, never under this handler
}

void _DbiEditCard::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    const QColor accent = AppTheme::colors().primary;
    const bool held = m_screen->movingTile() == m_position || m_screen->resizingTile() == m_position;
    const qreal border = held ? 2.0 : 1.2;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::withOpacity(accent, held ? 0.9 : 0.55), border));
    p.setBrush(AppTheme::withOpacity(accent, held ? 0.14 : 0.08));
    const qreal half = border / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 12, 12);
}
