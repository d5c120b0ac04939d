#pragma once
// Our own record of trusted SSH host keys, one entry per host, port and key type, kept as a
// JSON file in the application-support folder. Checked by every SSH connection before it
// authenticates. Safe to use from several worker threads; every call re-reads the file so a
// second application process sees keys the first one accepted.
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

#include "core/utils/json.h"

struct KnownHostEntry {
    QString host; // normalised: lower case, no IPv6 brackets
    int port = 22;
    QString keyType;     // e.g. "ssh-ed25519"
    QString fingerprint; // "SHA256:" + base64 without padding
    QDateTime addedAt;

    Json toJson() const;
    static KnownHostEntry fromJson(const Json &j);
};

class KnownHostsStore {
public:
    enum class Verdict { Known, Unknown, Changed };
    struct Check {
        Verdict verdict = Verdict::Unknown;
        std::optional<KnownHostEntry> stored; // the entry that disagrees, for Changed
    };

    explicit KnownHostsStore(QString filePath);

    // The store of this installation: "ssh_known_hosts.json" in the application-support folder.
    static std::shared_ptr<KnownHostsStore> instance();
    static void setInstanceFile(const QString &path); // tests; replaces the instance

    static QString normalizeHost(const QString &host);
    static QString hostLabel(const QString &host, int port); // "host:port", "[::1]:22"

    QString filePath() const { return m_path; }
    QList<KnownHostEntry> entries() const;
    QList<KnownHostEntry> lookup(const QString &host, int port) const;

    // Known: an entry of this host and port has this type and fingerprint. Changed: the host
    // and port have entries but none matches (another key of the same type, or only keys of
    // other types). Unknown: nothing stored for the host and port.
    Check check(const QString &host, int port, const QString &keyType, const QString &fingerprint) const;

    // Stores the key, replacing an entry of the same host, port and key type.
    bool remember(const QString &host, int port, const QString &keyType, const QString &fingerprint, QString *error = nullptr);
    // Forgets every key of the host and port; true when something was removed.
    bool forget(const QString &host, int port, QString *error = nullptr);

private:
    QList<KnownHostEntry> loadLocked() const;
    bool saveLocked(const QList<KnownHostEntry> &list, QString *error);

    QString m_path;
    mutable QMutex m_mutex;
};
