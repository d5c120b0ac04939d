#pragma once
// The git hosting accounts (GitHub, GitLab) with their tokens. Saved under "git_accounts_v1"
// as a list of texts, one JSON text of GitAccount::toJson per account in list order, whose
// "token" is the SecureStore-protected form of the token.
//
// Loading (started by the constructor) is all or nothing: when any entry cannot be read (not
// JSON, not an object, a field of the wrong kind, a protected token that does not open), no
// account is loaded and the stored texts are copied under "git_accounts_v1_unreadable_backup"
// before any save can replace them. Listeners are notified in both cases. A readable list that
// held a plain non-empty token (written before tokens were protected) is saved once more.
//
// Every save protects each token first and writes nothing when protection is refused (no key):
// a token is never at rest in clear. Saves reach the preference store in the order they were
// asked for. A change notifies after its write; a refused write still notifies (the change lives
// in memory for the run) and fails the change's future with SecureStore's reason; any other
// failed write notifies nobody. Changes asked for before loading has ended wait for it.
#include <QFuture>
#include <QList>
#include <QString>

#include "core/utils/store.h"
#include "domain/models/git_account.h"
#include "domain/services/security/stored_list.h"
#include "presentation/providers/notify_after_save.h"

class GitAccountProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "git_accounts_v1";

    GitAccountProvider();
    ~GitAccountProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once loaded.
    QFuture<void> load();
    bool isLoaded() const { return m_gate.isOpen(); }

    // A copy: later changes of the store do not show in it.
    QList<GitAccount> accounts() const { return m_accounts; }

    // Appends (no duplicate check), saves, notifies.
    QFuture<void> add(GitAccount account);
    // Removes every account with that id, saves, notifies (also when none had it).
    QFuture<void> remove(const QString &id);

    // Finishes when every save asked for so far has been written or refused.
    QFuture<void> whenSaved();

private:
    QFuture<void> save();
    QFuture<void> saveThenNotify();

    QList<GitAccount> m_accounts;
    bool m_loadStarted = false;
    bool m_plainTokenRead = false;
    LoadGate m_gate;
    StoredList<GitAccount> m_store;
    StoreSaves::Turns m_saves;
};
