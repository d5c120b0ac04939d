#include "presentation/screens/code_editor/code_editor_file_tree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/code_editor/code_editor_tables.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/kit/label.h"

using namespace CodeEditorTables;
using Kind = FileTreeRow::Kind;

namespace {

constexpr int kIcon = 14;
constexpr int kFileIcon = 11;
constexpr int kRightInset = 8;

QFont monoFont(int pixels, int weight = QFont::Normal, bool italic = false) {
    QFont f = Kit::font(AppTheme::monospaceFont(), pixels, weight);
    f.setItalic(italic);
    return f;
}

void drawElided(QPainter &p, const QRect &box, const QString &text, const QFont &font, const QColor &color) {
    p.setFont(font);
    p.setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, box.width()));
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace

CodeEditorFileTree::CodeEditorFileTree(Flavour flavour, QWidget *parent)
    : QAbstractScrollArea(parent), m_flavour(flavour), m_selectFade(new QVariantAnimation(this)) {
    m_selectFade->setDuration(kSelectFadeMs);
    m_selectFade->setStartValue(0.0);
    m_selectFade->setEndValue(1.0);
    connect(m_selectFade, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    setObjectName(flavour == Flavour::local ? QStringLiteral("ceLocalTree") : QStringLiteral("ceRemoteTree"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setMouseTracking(true);
    setAcceptDrops(flavour == Flavour::local);
    viewport()->setAcceptDrops(flavour == Flavour::local);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kRowHeight);
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        if (m_pressRow >= 0 && m_pressRow < m_rows.size() && m_rows[m_pressRow].kind == Kind::file) startDrag(m_pressRow);
    });
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_scroll && m_scroll->position() != value) m_scroll->setPosition(value);
        viewport()->update();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void CodeEditorFileTree::setScrollController(CodeScrollController *controller) {
    m_scroll = controller;
    if (m_scroll) horizontalScrollBar()->setValue(m_scroll->position());
}

void CodeEditorFileTree::setRows(QList<FileTreeRow> rows, bool dark, int neededWidth) {
    if (rows == m_rows && dark == m_dark && neededWidth == m_needed) return;
    m_rows = std::move(rows);
    m_dark = dark;
    m_needed = neededWidth;
    QString selected;
    for (const FileTreeRow &r : m_rows)
        if (r.kind == Kind::folder && r.selected) selected = r.path;
    if (selected != m_selectedNow) {
        m_selectedBefore = m_selectedNow;
        m_selectedNow = selected;
        m_selectFade->stop();
        m_selectFade->start();
    }
    relayout();
    viewport()->update();
}

int CodeEditorFileTree::rowHeight(int row) const { return m_rows[row].kind == Kind::spinner ? kSpinnerRowHeight : kRowHeight; }

void CodeEditorFileTree::relayout() {
    m_tops.resize(m_rows.size());
    int y = 0;
    bool spinner = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        y += rowHeight(i);
        spinner = spinner || m_rows[i].kind == Kind::spinner;
    }
    m_total = y;
    // The thumb shows all the time while the rows need more than the panel has.
    const Qt::ScrollBarPolicy wanted =
        m_needed > 0 && m_needed > viewport()->width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != wanted) setHorizontalScrollBarPolicy(wanted);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_total - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, boxWidth() - viewport()->width()));
    if (m_scroll) horizontalScrollBar()->setValue(m_scroll->position());
    if (spinner && !m_spin.isActive()) m_spin.start();
    if (!spinner) m_spin.stop();
}

int CodeEditorFileTree::boxWidth() const { return std::max(m_needed, viewport()->width()); }

void CodeEditorFileTree::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

int CodeEditorFileTree::rowOf(const QString &path, FileTreeRow::Kind kind) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].path == path && m_rows[i].kind == kind) return i;
    return -1;
}

QRect CodeEditorFileTree::rowRect(int row) const {
    if (row < 0 || row >= m_rows.size()) return {};
    return QRect(-horizontalScrollBar()->value(), m_tops[row] - verticalScrollBar()->value(), boxWidth(), rowHeight(row));
}

QRect CodeEditorFileTree::plusRect(int row) const {
    const QRect r = rowRect(row);
    if (r.isNull() || m_flavour != Flavour::local || m_rows[row].kind != Kind::folder) return {};
    return QRect(r.right() - kRightInset - kIcon + 1, r.center().y() - kIcon / 2, kIcon, kIcon);
}

int CodeEditorFileTree::rowAt(const QPoint &pos) const {
    const int y = pos.y() + verticalScrollBar()->value();
    if (y < 0 || y >= m_total) return -1;
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return int(it - m_tops.begin()) - 1;
}

void CodeEditorFileTree::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    auto first = std::upper_bound(m_tops.begin(), m_tops.end(), top);
    for (int i = std::max(0, int(first - m_tops.begin()) - 1); i < m_rows.size() && m_tops[i] < bottom; ++i) {
        p.save();
        if (!m_dragging.isEmpty() && m_rows[i].kind == Kind::file && m_rows[i].path == m_dragging) p.setOpacity(0.3);
        paintRow(p, m_rows[i], rowRect(i));
        p.restore();
    }
}

void CodeEditorFileTree::paintRow(QPainter &p, const FileTreeRow &row, const QRect &r) const {
    const auto &c = AppTheme::colors();
    const QColor accent = QColor::fromRgba(m_flavour == Flavour::local ? kLocalAccent : kRemoteAccent);
    const QColor amber = QColor::fromRgba(kModifiedAmber);
    const QRect inner = r.adjusted(0, 3, -kRightInset, -3);
    const auto iconRect = [&](int x, int size) { return QRectF(x, r.center().y() - size / 2.0 + 0.5, size, size); };

    switch (row.kind) {
    case Kind::folder: {
        const bool hover = row.path == m_dropHover;
        const bool selected = m_flavour == Flavour::local && row.selected;
        const qreal fade = m_selectFade->state() == QAbstractAnimation::Running ? m_selectFade->currentValue().toReal() : 1.0;
        const qreal tint = selected ? fade : row.path == m_selectedBefore ? 1.0 - fade : 0.0;
        if (hover)
            p.fillRect(r, AppTheme::withOpacity(amber, 0.15));
        else if (tint > 0)
            p.fillRect(r, AppTheme::withOpacity(accent, 0.10 * tint));
        int x = r.left() + CodeEditorTree::kIndent * row.depth + 12;
        if (hover)
            MaterialIcons::paint(p, iconRect(x, kIcon), QStringLiteral("move_to_inbox"), amber);
        else
            MaterialIcons::paint(p, iconRect(x, kIcon),
                                 row.expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), c.secondaryText);
        x += kIcon + 2;
        MaterialIcons::paint(p, iconRect(x, kIcon), row.expanded ? QStringLiteral("folder_open") : QStringLiteral("folder"),
                             selected ? accent : amber);
        x += kIcon + 6;
        int right = inner.right();
        if (m_flavour == Flavour::local) {
            const QRect plus(inner.right() - kIcon + 1, r.center().y() - kIcon / 2, kIcon, kIcon);
            MaterialIcons::paint(p, plus, QStringLiteral("add"),
                                 selected ? AppTheme::withOpacity(accent, 0.6) : AppTheme::withOpacity(c.secondaryText, 0.3));
            right = plus.left() - 4;
        }
        drawElided(p, QRect(x, inner.top(), right - x, inner.height()), row.name,
                   monoFont(11, selected ? QFont::DemiBold : QFont::Normal), selected ? accent : c.onSurface);
        return;
    }
    case Kind::excluded: {
        int x = r.left() + CodeEditorTree::kIndent * row.depth + 12;
        MaterialIcons::paint(p, iconRect(x, kIcon), QStringLiteral("folder_off"), AppTheme::withOpacity(c.secondaryText, 0.6));
        x += kIcon + 6;
        const QFont nameFont = monoFont(10, QFont::Normal, true);
        const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(row.name);
        drawElided(p, QRect(x, inner.top(), inner.right() - x, inner.height()), row.name, nameFont,
                   AppTheme::withOpacity(c.secondaryText, 0.8));
        x += nameWidth + 6;
        drawElided(p, QRect(x, inner.top(), inner.right() - x, inner.height()), AppStrings::of(QStringLiteral("ce_excluded")),
                   Kit::bodyFont(9), AppTheme::withOpacity(c.secondaryText, 0.7));
        return;
    }
    case Kind::file: {
        QColor icon = c.secondaryText, text = c.onSurface;
        int weight = QFont::Normal;
        if (row.active) {
            p.fillRect(r, AppTheme::withOpacity(accent, m_dark ? 0.15 : 0.10));
            icon = text = accent;
            weight = QFont::DemiBold;
        } else if (row.open) {
            p.fillRect(r, AppTheme::withOpacity(accent, m_dark ? 0.07 : 0.04));
            icon = AppTheme::withOpacity(accent, 0.70);
            text = AppTheme::withOpacity(accent, 0.85);
            weight = QFont::Medium;
        }
        int x = r.left() + CodeEditorTree::kIndent * row.depth + 28;
        MaterialIcons::paint(p, iconRect(x, kFileIcon + 1), fileIcon(row.name), icon);
        x += kFileIcon + 7;
        drawElided(p, QRect(x, inner.top(), inner.right() - x, inner.height()), row.name, monoFont(11, weight), text);
        return;
    }
    case Kind::spinner: {
        const int x = r.left() + CodeEditorTree::kIndent * row.depth + 28;
        const QRectF ring(x + 0.75, r.center().y() - 5 + 0.75, 8.5, 8.5);
        QPen pen(amber, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(ring, -m_spinAngle * 16, 270 * 16);
        return;
    }
    }
}

bool CodeEditorFileTree::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && plusRect(row).contains(help->pos()))
            QToolTip::showText(help->globalPos(), AppStrings::of(QStringLiteral("ce_new_file_here")), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CodeEditorFileTree::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    m_pressPos = event->position().toPoint();
    m_pressRow = rowAt(m_pressPos);
    m_dragStarted = false;
    if (m_flavour == Flavour::local && m_pressRow >= 0 && m_rows[m_pressRow].kind == Kind::file) m_hold.start(kHoldMs);
}

void CodeEditorFileTree::mouseMoveEvent(QMouseEvent *event) {
    // Moving before the hold is over is no hold: the press is not a drag.
    if (m_hold.isActive() && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_hold.stop();
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CodeEditorFileTree::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    m_hold.stop();
    const int row = m_pressRow;
    m_pressRow = -1;
    if (m_dragStarted || row < 0 || row != rowAt(event->position().toPoint())) return;
    const FileTreeRow tapped = m_rows[row];
    switch (tapped.kind) {
    case Kind::folder:
        if (plusRect(row).contains(event->position().toPoint()))
            Q_EMIT newFileHereTapped(tapped.path);
        else
            Q_EMIT folderTapped(tapped.path);
        return;
    case Kind::file: Q_EMIT fileTapped(tapped.path); return;
    case Kind::excluded:
    case Kind::spinner: return;
    }
}

void CodeEditorFileTree::contextMenuEvent(QContextMenuEvent *event) {
    if (m_flavour != Flavour::local) return;
    const int row = rowAt(event->pos());
    if (row < 0) return;
    // A copy: a handler that rebuilds the tree replaces the rows this would point into.
    const FileTreeRow r = m_rows[row];
    if (r.kind != Kind::folder && r.kind != Kind::file) return;
    Q_EMIT contextMenuRequested(event->globalPos(), r.path, r.kind == Kind::folder);
}

QPixmap CodeEditorFileTree::dragChip(const FileTreeRow &row) const {
    const QColor pink = QColor::fromRgba(kLocalAccent);
    const QFont font = monoFont(11, QFont::Medium);
    const int textWidth = QFontMetrics(font).horizontalAdvance(row.name);
    const QSize size(10 + 12 + 6 + textWidth + 10, 26);
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 8, 8);
    p.fillPath(box, AppTheme::withOpacity(pink, 0.15));
    p.setPen(QPen(AppTheme::withOpacity(pink, 0.5), 1));
    p.drawPath(box);
    MaterialIcons::paint(p, QRectF(10, 7, 12, 12), fileIcon(row.name), pink);
    drawElided(p, QRect(28, 0, textWidth + 2, size.height()), row.name, font, pink);
    return pm;
}

void CodeEditorFileTree::startDrag(int row) {
    const FileTreeRow dragged = m_rows[row];
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kPathMime), dragged.path.toUtf8());
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragChip(dragged));
    drag->setHotSpot(QPoint(16, 13));
    m_dragStarted = true;
    m_dragging = dragged.path;
    viewport()->update();
    QPointer<CodeEditorFileTree> self(this);
    if (m_dragExec)
        m_dragExec(drag);
    else
        drag->exec(Qt::MoveAction);
    if (drag) drag->deleteLater();
    if (!self) return;
    m_dragging.clear();
    m_pressRow = -1;
    setDropHover(QString());
    viewport()->update();
}

int CodeEditorFileTree::dropRowAt(const QPoint &pos, const QString &source) const {
    const int row = rowAt(pos);
    if (row < 0 || m_rows[row].kind != Kind::folder) return -1;
    return CodeEditorTree::canDropOn(source, m_rows[row].path) ? row : -1;
}

void CodeEditorFileTree::setDropHover(const QString &path) {
    if (m_dropHover == path) return;
    m_dropHover = path;
    viewport()->update();
}

void CodeEditorFileTree::dragEnterEvent(QDragEnterEvent *event) {
    if (m_flavour != Flavour::local || !event->mimeData()->hasFormat(QString::fromLatin1(kPathMime))) return event->ignore();
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void CodeEditorFileTree::dragMoveEvent(QDragMoveEvent *event) {
    if (m_flavour != Flavour::local || !event->mimeData()->hasFormat(QString::fromLatin1(kPathMime))) return event->ignore();
    const QString source = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kPathMime)));
    const int row = dropRowAt(event->position().toPoint(), source);
    setDropHover(row >= 0 ? m_rows[row].path : QString());
    if (row >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CodeEditorFileTree::dragLeaveEvent(QDragLeaveEvent *event) {
    setDropHover(QString());
    event->accept();
}

void CodeEditorFileTree::dropEvent(QDropEvent *event) {
    setDropHover(QString());
    if (m_flavour != Flavour::local || !event->mimeData()->hasFormat(QString::fromLatin1(kPathMime))) return event->ignore();
    const QString source = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kPathMime)));
    const int row = dropRowAt(event->position().toPoint(), source);
    if (row < 0) return event->ignore();
    event->acceptProposedAction();
    // A copy: the move rebuilds the tree, and a continuation that runs at once would then read
    // another row's path through a reference into the old rows.
    const QString folder = m_rows[row].path;
    Q_EMIT fileDropped(source, folder);
}
