#include "presentation/screens/tunnels/tunnel_log_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_theme.h"
#include "presentation/screens/tunnels/tunnel_formats.h"

TunnelLogView::TunnelLogView(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("tunnelRequestLog")); }

void TunnelLogView::setEntries(QList<std::shared_ptr<TunnelRequestLog>> entries) {
    m_entries = std::move(entries);
    setMinimumHeight(int(m_entries.size()) * kRowHeight);
    updateGeometry();
    update();
}

QStringList TunnelLogView::columns(int row) const {
    const TunnelRequestLog &e = *m_entries.at(row);
    return {e.method,
            e.path,
            TunnelFormats::statusText(e.status),
            e.durationUs ? QString::number(*e.durationUs / 1000) + QStringLiteral(" ms") : QString(),
            TunnelFormats::_fmtSize(e.requestBytes) + QLatin1Char('/') + TunnelFormats::_fmtSize(e.responseBytes),
            e.time.toString(QStringLiteral("HH:mm:ss"))};
}

QSize TunnelLogView::sizeHint() const { return {600, int(m_entries.size()) * kRowHeight}; }

void TunnelLogView::paintEvent(QPaintEvent *event) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont mono = AppTheme::monospaceFont(9.5);
    QFont bold = mono;
    bold.setBold(true);
    const QFontMetrics fm(mono);
    const int first = std::max(0, event->rect().top() / kRowHeight);
    const int last = std::min(int(m_entries.size()) - 1, event->rect().bottom() / kRowHeight);
    for (int row = first; row <= last; ++row) {
        const QStringList col = columns(row);
        const QRect r(0, row * kRowHeight, width(), kRowHeight);
        p.setPen(AppTheme::withOpacity(c.outlineVariant, 0.6));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        int x = r.left() + 12;
        p.setFont(bold);
        p.setPen(c.onSurface);
        p.drawText(QRect(x, r.top(), kMethodWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft, col[0]);
        x += kMethodWidth;
        // From the right: time, sizes, duration, status; the path takes what is left.
        p.setFont(mono);
        int right = r.right() - 12;
        const int timeWidth = fm.horizontalAdvance(QStringLiteral("00:00:00"));
        p.setPen(c.secondaryText);
        p.drawText(QRect(right - timeWidth, r.top(), timeWidth, r.height()), Qt::AlignVCenter | Qt::AlignRight, col[5]);
        right -= timeWidth + 10;
        p.drawText(QRect(right - kSizesWidth, r.top(), kSizesWidth, r.height()), Qt::AlignVCenter | Qt::AlignRight, col[4]);
        right -= kSizesWidth + 6;
        p.drawText(QRect(right - kDurationWidth, r.top(), kDurationWidth, r.height()), Qt::AlignVCenter | Qt::AlignRight, col[3]);
        right -= kDurationWidth + 8;
        const QColor sc = TunnelFormats::statusColor(m_entries[row]->status);
        const int pillWidth = fm.horizontalAdvance(col[2]) + 14;
        const QRectF pill(right - pillWidth, r.center().y() - 9, pillWidth, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(sc, 0.15));
        p.drawRoundedRect(pill, 9, 9);
        p.setPen(sc);
        p.drawText(pill, Qt::AlignCenter, col[2]);
        right -= pillWidth + 10;
        p.setPen(c.onSurface);
        p.drawText(QRect(x, r.top(), std::max(0, right - x), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(col[1], Qt::ElideRight, std::max(0, right - x)));
    }
}
