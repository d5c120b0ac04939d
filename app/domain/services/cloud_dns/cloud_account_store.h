#pragma once
// The saved DNS accounts: the preference entry "cloud_providers_v2", a string list with one
// JSON object text per account ("id", "name", "type", "apiKey") in the order added. Inside each
// element the apiKey is in SecureStore's protected form; a plain one is read as it is and
// written protected at the next save.
//
// An element that cannot be read (not JSON, not the four texts, or an apiKey that does not
// open) is not shown but not lost either: it stays in the list as its stored text and is
// written back unchanged, in its place. The backup reads this entry directly, so its layout is
// fixed.
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

#include "domain/services/cloud_dns/cloud_dns_records.h"

struct CloudStoredAccounts {
    struct Element {
        std::optional<CloudProviderModel> account; // apiKey revealed
        QString kept;                              // the stored text of an unreadable element
    };
    QList<Element> elements;

    // The readable accounts, in stored order.
    QList<CloudProviderModel> accounts() const;
    void append(const CloudProviderModel &account);
    // Drops every account with this id; unreadable elements stay.
    void removeId(const QString &id);
};

namespace CloudAccountStore {
constexpr const char *kKey = "cloud_providers_v2";
// A missing entry gives no accounts. Never fails.
QFuture<CloudStoredAccounts> load();
// Replaces the stored list as a whole. Saves are written in the order they were started, so the
// last one started wins. Fails (writing nothing) when a key cannot be protected.
QFuture<void> save(const CloudStoredAccounts &accounts);
} // namespace CloudAccountStore
