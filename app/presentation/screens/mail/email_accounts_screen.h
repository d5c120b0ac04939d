#pragma once
// The e-mail tool's entry screen: the saved mail accounts of EmailAccountProvider as cards, read
// with listening (every notification redraws), the empty state while there are none. From here
// the account editor and an account's inbox open as pages on the tool's own page stack; the
// screen keeps no state of its own.
#include <QFuture>
#include <QWidget>
#include <optional>

#include "domain/models/email_account.h"

class EmailAccountProvider;
class QScrollArea;
class QStackedWidget;
class RouteStack;

namespace mail_screens {
class AccountCardList;
}

class EmailAccountsScreen : public QWidget {
    Q_OBJECT
public:
    explicit EmailAccountsScreen(QWidget *parent = nullptr);
    explicit EmailAccountsScreen(EmailAccountProvider &store, QWidget *parent = nullptr);

    RouteStack *pages() const { return m_stack; }
    mail_screens::AccountCardList *list() const { return m_list; }

    // Finishes when the editor page has closed.
    QFuture<void> _openAdd(const std::optional<EmailAccount> &existing = std::nullopt);
    void _openInbox(const EmailAccount &account);
    QFuture<void> _confirmDelete(const EmailAccount &account);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildHome();
    void rebuild();
    QWidget *emptyState();
    std::optional<EmailAccount> accountById(const QString &id) const;

    EmailAccountProvider &m_store;
    RouteStack *m_stack = nullptr;
    QWidget *m_home = nullptr, *m_content = nullptr;
    bool m_dark = false;
    QStackedWidget *m_body = nullptr;
    mail_screens::AccountCardList *m_list = nullptr;
};
