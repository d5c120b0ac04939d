#pragma once
// The saved mail accounts, one JSON array under "email_accounts_v1", protected whole by
// SecureStore (the records hold passwords and tokens). The backup reads and writes the key
// directly, so its layout is EmailAccount::toJson's.
//
// Loading (started by the constructor) goes through StoredList: a list that cannot be revealed
// or decoded loads nothing and is first copied under "email_accounts_v1_unreadable_backup"; a
// list found in plain text is written back protected at once. Listeners hear once when loading
// ends.
//
// add, update, remove and markUsed finish after the write and notify then. When SecureStore
// cannot protect the list nothing is written, the change fails with emailacc_not_protected and
// nobody is notified (the change stays in memory for the run).
#include <QFuture>
#include <QList>
#include <QString>

#include "core/utils/store.h"
#include "domain/models/email_account.h"
#include "domain/services/security/stored_list.h"

class EmailAccountProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "email_accounts_v1";

    EmailAccountProvider();
    ~EmailAccountProvider() override;

    QFuture<void> load();
    // After the first loading: replaces the accounts with what is stored now (none when absent
    // or unreadable) and notifies; a backup restore calls it after writing the entry.
    QFuture<void> reload();
    bool isLoaded() const { return m_gate.isOpen(); }

    // A new list for display: newest use first (never used counts as 0), then sortOrder, then
    // the lower-cased alias by character code. The stored order stays insertion order.
    QList<EmailAccount> accounts() const;

    QFuture<void> add(EmailAccount account);
    // Nothing at all (no save, no notification) when no account has the id.
    QFuture<void> update(EmailAccount account);
    // Saves and notifies also when no account had the id.
    QFuture<void> remove(const QString &id);
    // One more use, now; nothing when no account has the id.
    QFuture<void> markUsed(const QString &id);

    QFuture<void> whenSaved() { return m_store.whenIdle(); }

private:
    QFuture<void> _save();

    QList<EmailAccount> m_accounts;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<EmailAccount> m_store;
};
