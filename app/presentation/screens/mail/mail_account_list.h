#pragma once
// The mail accounts as cards on the shared saved-profile list, in the store's order, 10 px
// apart: the provider's tile (its colour at 15 % with a 40 % border, its icon), the title with
// the "OAuth" / "PWD" badge, the address, the provider's label · IMAP host; edit and delete at
// the right. A tap on the card opens it.
#include "domain/models/email_account.h"
#include "presentation/widgets/saved_profile_list.h"

namespace mail_screens {

class AccountCardList : public SavedProfileList {
    Q_OBJECT
public:
    enum class Action { edit = 0, remove = 1 };

    explicit AccountCardList(QWidget *parent = nullptr);
    void setAccounts(QList<EmailAccount> accounts);
    const QList<EmailAccount> &accounts() const { return m_accounts; }

protected:
    QString recordId(int record) const override;
    void paintCard(QPainter &p, int row, const QRect &box) const override;
    QList<int> actionsOf(int) const override { return {int(Action::edit), int(Action::remove)}; }
    QString toolTipFor(const HitResult &hit) const override;
    bool dropAllowed(int, const QString &) const override { return false; }
    QPixmap dragPicture(int row, QPoint *hotSpot) const override;

private:
    QList<EmailAccount> m_accounts;
};

} // namespace mail_screens
