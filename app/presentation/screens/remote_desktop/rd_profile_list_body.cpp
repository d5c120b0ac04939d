#include "presentation/screens/remote_desktop/rd_profile_list_body.h"

#include <QLinearGradient>
#include <QPainter>

#include "core/theme/app_theme.h"

using AppTheme::withOpacity;

namespace {

SavedProfileList::Look rdLook() {
    SavedProfileList::Look look;
    look.cardHeight = 76;
    look.cardBottom = 10;
    look.preferredWidth = 320;
    return look;
}

QColor rdMix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

} // namespace

RdProfileListBody::RdProfileListBody(QWidget *parent) : SavedProfileList(rdLook(), {}, parent) {
    setObjectName(QStringLiteral("rdProfileList"));
    m_highlight.setDuration(kHighlightMs);
    m_highlight.setStartValue(0.0);
    m_highlight.setEndValue(1.0);
    connect(&m_highlight, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RdProfileListBody::setCards(QList<Card> cards, const std::optional<QString> &selectedId) {
    m_cards = std::move(cards);
    if (selectedId != m_selected) {
        m_previous = m_selected;
        m_selected = selectedId;
        m_highlight.stop();
        if (isVisible()) m_highlight.start();
        else m_highlight.setCurrentTime(kHighlightMs);
    }
    setRows(cardRows(int(m_cards.size())), false, {}, std::nullopt);
}

QString RdProfileListBody::recordId(int record) const {
    return record >= 0 && record < m_cards.size() ? m_cards[record].profile.id : QString();
}

void RdProfileListBody::paintCard(QPainter &p, int row, const QRect &box) const {
    const auto &c = AppTheme::colors();
    const int record = rows()[row].record;
    if (record < 0 || record >= m_cards.size()) return;
    const Card &card = m_cards[record];
    const int dx = swipeOffset(row);
    p.save();
    if (dx < 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.errorContainer);
        p.drawRoundedRect(box, 14, 14);
        drawIcon(p, QStringLiteral("delete"), c.onErrorContainer, QRect(box.right() - 40, box.center().y() - 11, 22, 22));
    }
    const QRect r = box.translated(dx, 0);
    // The highlight fades between the card lit before and the one lit now.
    const qreal t = m_highlight.state() == QAbstractAnimation::Running ? m_highlight.currentValue().toReal() : 1.0;
    qreal lit = 0;
    if (m_selected && card.profile.id == *m_selected) lit = t;
    else if (m_previous && card.profile.id == *m_previous) lit = 1 - t;
    const QColor fill = rdMix(c.surfaceContainerLow, rdMix(c.surfaceContainerLow, c.primary, 0.10), lit);
    const QColor line = rdMix(c.outlineVariant, c.primary, lit);
    const qreal border = 1.0 + 0.5 * lit;
    p.setPen(QPen(line, border));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);

    const QRect tile(r.left() + 12, r.center().y() - 22, 44, 44);
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, RdLook::kIndigo);
    g.setColorAt(1, RdLook::kViolet);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tile, 11, 11);
    drawIcon(p, QStringLiteral("desktop_windows"), Qt::white, tile.adjusted(11, 11, -11, -11));

    const int dot = 10;
    const QRect dotRect(r.right() - 16 - dot, r.center().y() - dot / 2, dot, dot);
    const QColor dotColor = !card.portOpen ? c.outline : *card.portOpen ? RdLook::kGreen : c.error;
    p.setBrush(dotColor);
    p.drawEllipse(dotRect);

    const int left = tile.right() + 12;
    const int right = dotRect.left() - 10;
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    QFont badgeFont = AppTheme::font(AppTheme::TextRole::labelSmall);
    badgeFont.setBold(true);
    const QFontMetrics bfm(badgeFont);
    QStringList badges;
    if (card.profile.useSshTunnel) badges << QStringLiteral("SSH");
    if (card.live) badges << QStringLiteral("LIVE");
    int badgeRoom = 0;
    for (const QString &b : badges) badgeRoom += bfm.horizontalAdvance(b) + 14 + 6;
    const int titleTop = r.top() + 14;
    const QString alias = tfm.elidedText(card.profile.alias, Qt::ElideRight, qMax(20, right - left - badgeRoom));
    p.setFont(title);
    p.setPen(c.onSurface);
    p.drawText(QRect(left, titleTop, right - left, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter, alias);
    int x = left + tfm.horizontalAdvance(alias) + 6;
    for (const QString &b : badges) {
        // A small green label on a faint green ground with a green outline.
        const int w = bfm.horizontalAdvance(b) + 14;
        const QRect br(x, titleTop + (tfm.height() - 18) / 2, w, 18);
        p.setPen(QPen(withOpacity(RdLook::kGreen, 0.5), 1));
        p.setBrush(withOpacity(RdLook::kGreen, 0.12));
        p.drawRoundedRect(QRectF(br).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setFont(badgeFont);
        p.setPen(RdLook::kGreen);
        p.drawText(br, Qt::AlignCenter, b);
        x += w + 6;
    }
    QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    const QFontMetrics sfm(small);
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    const QString address = card.profile.host + QLatin1Char(':') + QString::number(card.profile.port);
    p.drawText(QRect(left, titleTop + tfm.height() + 6, right - left, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sfm.elidedText(address, Qt::ElideRight, right - left));
    p.restore();
}

QPixmap RdProfileListBody::dragPicture(int, QPoint *hotSpot) const {
    *hotSpot = QPoint(0, 0);
    return {};
}
