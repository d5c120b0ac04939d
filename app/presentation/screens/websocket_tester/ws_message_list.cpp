#include "presentation/screens/websocket_tester/ws_message_list.h"

#include <QFontMetrics>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/websocket/ws_text.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QColor kReceivedGreen = QColor::fromRgba(0xFF10B981);
constexpr int kMaxBubble = 340, kPad = 10, kHeadHeight = 18, kGap = 6, kRowGap = 8, kCopy = 14;

QFont monoFont() { return AppTheme::monospaceFont(9); }

// The text a bubble shows: formatted JSON, else the text itself (once per line).
const QString &shownText(const WsMessage &line) {
    if (!line.shownReady) {
        line.shown = line.isSystem ? line.text : WsText::tryFormatJson(line.text);
        line.shownReady = true;
    }
    return line.shown;
}

// The height of `text` wrapped to `width` at a 1.5 line height.
int textHeight(const QString &text, const QFont &font, int width) {
    const QFontMetrics fm(font);
    const qreal lineHeight = fm.height() * 1.5;
    int lines = 0;
    for (const QString &para : text.split(u'\n')) {
        QTextLayout layout(para, font);
        layout.beginLayout();
        int n = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            ++n;
        }
        layout.endLayout();
        lines += std::max(1, n);
    }
    return int(lines * lineHeight);
}

void drawText(QPainter *p, const QString &text, const QFont &font, const QRect &rect) {
    const QFontMetrics fm(font);
    const qreal lineHeight = fm.height() * 1.5;
    qreal y = rect.top();
    for (const QString &para : text.split(u'\n')) {
        QTextLayout layout(para, font);
        layout.beginLayout();
        int n = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(rect.width());
            l.setPosition(QPointF(0, n * lineHeight + (lineHeight - fm.height()) / 2));
            ++n;
        }
        layout.endLayout();
        layout.draw(p, QPointF(rect.left(), y));
        y += std::max(1, n) * lineHeight;
    }
}

} // namespace

WsMessageModel::WsMessageModel(int limit, QObject *parent) : QAbstractListModel(parent), m_limit(std::max(1, limit)) {}

int WsMessageModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

QVariant WsMessageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return role == Qt::DisplayRole ? m_lines[index.row()].text : QVariant();
    return {};
}

void WsMessageModel::append(WsMessage line) {
    if (m_lines.size() >= m_limit) {
        const int drop = int(m_lines.size()) - m_limit + 1;
        beginRemoveRows({}, 0, drop - 1);
        m_lines.remove(0, drop);
        endRemoveRows();
    }
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(std::move(line));
    endInsertRows();
}

void WsMessageModel::clear() {
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

WsBubbleDelegate::WsBubbleDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The row's width: the view's, since a size hint may come with an empty rectangle.
static int wsRowWidth(const QStyleOptionViewItem &option) {
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) return view->viewport()->width();
    return option.rect.width();
}

QRect WsBubbleDelegate::bubbleRect(const QStyleOptionViewItem &option, const WsMessage &line) const {
    const QRect row = option.rect.adjusted(12, kRowGap / 2, -12, -kRowGap / 2);
    const int width = std::min(kMaxBubble, row.width());
    if (line.isSystem) {
        const QFontMetrics fm(Kit::labelFont(Kit::pt(8)));
        const int w = std::min(row.width(), fm.horizontalAdvance(line.text) + 24);
        return QRect(row.center().x() - w / 2, row.top(), w, row.height());
    }
    return line.isSent ? QRect(row.right() - width + 1, row.top(), width, row.height()) : QRect(row.left(), row.top(), width, row.height());
}

QSize WsBubbleDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const WsMessageModel *>(index.model());
    if (!model) return {};
    const WsMessage &line = model->at(index.row());
    const int viewWidth = wsRowWidth(option);
    if (line.isSystem) return QSize(viewWidth, QFontMetrics(Kit::labelFont(Kit::pt(8))).height() + 10 + kRowGap);
    const int width = std::min(kMaxBubble, std::max(120, viewWidth - 24)) - 2 * kPad;
    if (line.hintWidth != width) {
        line.hintHeight = kPad + kHeadHeight + kGap + textHeight(shownText(line), monoFont(), width) + kPad + kRowGap;
        line.hintWidth = width;
    }
    return QSize(viewWidth, line.hintHeight);
}

QRect WsBubbleDelegate::copyRect(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const WsMessageModel *>(index.model());
    if (!model || model->at(index.row()).isSystem) return {};
    const QRect b = bubbleRect(option, model->at(index.row()));
    return QRect(b.right() - kPad - kCopy + 1, b.top() + kPad + (kHeadHeight - kCopy) / 2, kCopy, kCopy);
}

void WsBubbleDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const WsMessageModel *>(index.model());
    if (!model) return;
    const WsMessage &line = model->at(index.row());
    const auto &c = AppTheme::colors();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect b = bubbleRect(option, line);
    if (line.isSystem) {
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::withOpacity(c.onSurfaceVariant, 0.10));
        p->drawRoundedRect(b, b.height() / 2.0, b.height() / 2.0);
        p->setPen(c.onSurfaceVariant);
        p->setFont(Kit::labelFont(Kit::pt(8)));
        p->drawText(b, Qt::AlignCenter, QFontMetrics(p->font()).elidedText(line.text, Qt::ElideRight, b.width() - 16));
        p->restore();
        return;
    }
    const QColor tone = line.isSent ? c.primary : kReceivedGreen;
    // The lower corner on the bubble's own side is less rounded.
    const qreal r = 12, small = 4;
    QPainterPath path;
    const QRectF f = QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal bl = line.isSent ? r : small, br = line.isSent ? small : r;
    path.moveTo(f.left() + r, f.top());
    path.lineTo(f.right() - r, f.top());
    path.quadTo(f.right(), f.top(), f.right(), f.top() + r);
    path.lineTo(f.right(), f.bottom() - br);
    path.quadTo(f.right(), f.bottom(), f.right() - br, f.bottom());
    path.lineTo(f.left() + bl, f.bottom());
    path.quadTo(f.left(), f.bottom(), f.left(), f.bottom() - bl);
    path.lineTo(f.left(), f.top() + r);
    path.quadTo(f.left(), f.top(), f.left() + r, f.top());
    p->setPen(QPen(AppTheme::withOpacity(tone, 0.35), 1));
    p->setBrush(AppTheme::withOpacity(tone, 0.10));
    p->drawPath(path);

    const QRect head(b.left() + kPad, b.top() + kPad, b.width() - 2 * kPad, kHeadHeight);
    MaterialIcons::paint(*p, QRectF(head.left(), head.top() + 2, 14, 14), line.isSent ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), tone);
    p->setPen(tone);
    p->setFont(Kit::labelFont(Kit::pt(8), QFont::DemiBold));
    p->drawText(head.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, line.isSent ? QStringLiteral("Sent") : QStringLiteral("Received"));
    p->setPen(c.onSurfaceVariant);
    p->setFont(Kit::labelFont(Kit::pt(7.5)));
    p->drawText(head.adjusted(0, 0, -(kCopy + 6), 0), Qt::AlignRight | Qt::AlignVCenter, line.time.toString(QStringLiteral("HH:mm:ss")));
    MaterialIcons::paint(*p, copyRect(option, index), QStringLiteral("content_copy"), c.onSurfaceVariant);

    p->setPen(c.onSurface);
    p->setFont(monoFont());
    drawText(p, shownText(line), monoFont(), QRect(head.left(), head.bottom() + 1 + kGap, head.width(), b.bottom() - head.bottom() - kGap));
    p->restore();
}

bool WsBubbleDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (copyRect(option, index).contains(mouse->position().toPoint())) {
            if (const auto *m = qobject_cast<const WsMessageModel *>(model)) emit copyRequested(m->at(index.row()).text);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
