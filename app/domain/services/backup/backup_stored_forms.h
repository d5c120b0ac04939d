#pragma once
// The preference entries the backup file reads and writes directly, in the form each owner
// keeps them. Six of them hold credentials, each protected by its owner in its own way:
//
//   "ai_provider_configs"     text, a JSON object   each member's "apiKey"
//   "ai_chat_sessions_v2"     text, a JSON array    the whole text
//   "email_accounts_v1"       text, a JSON array    the whole text
//   "firebase_projects_v1"    text, a JSON array    the whole text
//   "remote_desktop_profiles" list of JSON texts    "password", "sshPassword", "sshPrivateKey" of each
//   "cloud_providers_v2"      list of JSON texts    "apiKey" of each
//
// read() reveals what is protected, accepting every older form (a whole text or element in
// the protected form, a plain field); write() puts a plain value back in the owner's form and
// writes only protected: when SecureStore cannot protect, it fails with our own message and
// the entry stays as it was. Every other entry is read and written as it is.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

namespace BackupStoredForms {

enum class Kind { text, textList };
enum class Protection { none, whole, fields };

struct Entry {
    QString key;
    Kind kind = Kind::text;
    Protection protection = Protection::none;
    QStringList fields; // Protection::fields: the protected members
};

// The credential entries, in the order above.
const QList<Entry> &credentialEntries();
// The credential entry of that key, or an unprotected one of the given kind.
Entry entryOf(const QString &key, Kind kindWhenPlain = Kind::text);

struct Value {
    bool present = false;
    QString text;     // Kind::text
    QStringList list; // Kind::textList
};

// The entry's value with everything protected revealed. Fails with SecureStore's message when
// a protected part cannot be revealed. A text entry holding a list (or the other way round)
// counts as absent, as the owners read it.
QFuture<Value> read(const Entry &entry);
QFuture<Value> read(const QString &key, Kind kindWhenPlain = Kind::text);

// Writes a plain value in the owner's form (nothing written when present is false: the entry
// is removed). A credential value that is not the owner's JSON layout is refused rather than
// written in clear.
QFuture<void> write(const Entry &entry, const Value &plain);

} // namespace BackupStoredForms
