#include "presentation/screens/mail/mail_account_list.h"

#include <QPainter>

#include "core/theme/app_theme.h"
#include "presentation/screens/mail/mail_screen_rules.h"

using AppTheme::withOpacity;

namespace mail_screens {

namespace {
SavedProfileList::Look accountLook() {
    SavedProfileList::Look look;
    look.cardHeight = 82;
    look.cardBottom = 10;
    look.actionSize = 32;
    return look;
}
} // namespace

AccountCardList::AccountCardList(QWidget *parent) : SavedProfileList(accountLook(), {}, parent) {
    setObjectName(QStringLiteral("emailAccountList"));
}

void AccountCardList::setAccounts(QList<EmailAccount> accounts) {
    m_accounts = std::move(accounts);
    setRows(cardRows(int(m_accounts.size())), false, {}, std::nullopt);
}

QString AccountCardList::recordId(int record) const {
    return record >= 0 && record < m_accounts.size() ? m_accounts[record].id : QString();
}

QString AccountCardList::toolTipFor(const HitResult &hit) const {
    if (hit.hit != Hit::action) return {};
    return hit.action == int(Action::edit) ? QStringLiteral("Edit") : QStringLiteral("Delete");
}

void AccountCardList::paintCard(QPainter &p, int row, const QRect &r) const {
    const auto &c = AppTheme::colors();
    const int record = rows()[row].record;
    if (record < 0 || record >= m_accounts.size()) return;
    const EmailAccount &a = m_accounts[record];
    p.save();
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surfaceContainerLow);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    const QColor tone = MailRules::providerColor(a.provider);
    const QRect tile(r.left() + 14, r.center().y() - 20, 40, 40);
    p.setPen(QPen(withOpacity(tone, 0.40), 1));
    p.setBrush(withOpacity(tone, 0.15));
    p.drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    drawIcon(p, MailRules::providerIcon(a.provider), tone, tile.adjusted(9, 9, -9, -9));

    const int left = tile.right() + 14;
    const int right = actionRect(row, int(Action::edit)).left() - 8;
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    const QString badge = MailRules::accountBadge(a);
    QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    const QFontMetrics sfm(small);
    const int top = r.top() + 12;
    const QString name = tfm.elidedText(MailRules::accountTitle(a), Qt::ElideRight, qMax(20, right - left - 60));
    p.setFont(title);
    p.setPen(c.onSurface);
    p.drawText(QRect(left, top, right - left, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    drawChip(p, left + tfm.horizontalAdvance(name) + 8, top + tfm.height() / 2, badge, c.primary, 0.12, 0.30);
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    const int line2 = top + tfm.height() + 4;
    p.drawText(QRect(left, line2, right - left, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sfm.elidedText(a.email, Qt::ElideRight, right - left));
    p.drawText(QRect(left, line2 + sfm.height() + 2, right - left, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sfm.elidedText(MailRules::accountHostLine(a), Qt::ElideRight, right - left));

    drawIcon(p, QStringLiteral("edit"), c.onSurfaceVariant, actionRect(row, int(Action::edit)).adjusted(7, 7, -7, -7));
    drawIcon(p, QStringLiteral("delete_outline"), c.error, actionRect(row, int(Action::remove)).adjusted(7, 7, -7, -7));
    p.restore();
}

QPixmap AccountCardList::dragPicture(int, QPoint *hotSpot) const {
    *hotSpot = QPoint(0, 0);
    return {};
}

} // namespace mail_screens
