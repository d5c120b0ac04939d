#pragma once
// The mail tests' peers (tests/servers/dovecot.sh and aiosmtpd.sh): folders seeded straight
// into a user's maildir, doveadm against an instance, and what the SMTP peer saved.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

#include "core/utils/json.h"

namespace mailpeers {

inline QString env(const char *name) { return qEnvironmentVariable(name); }

// A maildir folder made now under a user's mail, owned by the user dovecot runs as.
class Maildir {
public:
    Maildir(const QString &instance, const QString &user, const QString &folder) {
        m_root = env("WF_TEST_IMAP_EXTRA") + "/" + instance + "/home/" + user + "/Maildir";
        m_dir = folder.isEmpty() ? m_root : m_root + "/." + folder;
        for (const char *sub : {"cur", "new", "tmp"}) QDir().mkpath(m_dir + "/" + sub);
        own(m_dir);
        own(m_dir + "/cur");
        own(m_dir + "/new");
        own(m_dir + "/tmp");
    }
    void add(const QByteArray &message, const QString &flags = {}) {
        const QString name = m_dir + "/cur/" + QString::number(1700000000 + m_count) + "." +
                             QUuid::createUuid().toString(QUuid::Id128) + ".wf:2," + flags;
        ++m_count;
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << name.toStdString();
        f.write(message);
        f.close();
        own(name);
    }

private:
    static void own(const QString &path) {
        if (const passwd *pw = getpwnam("wftest")) {
            if (::chown(path.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0) ADD_FAILURE() << "chown failed";
        }
    }
    QString m_root, m_dir;
    int m_count = 0;
};

// doveadm against one instance's config; its standard output.
inline QString doveadm(const QString &instance, const QStringList &args) {
    QProcess p;
    p.start("doveadm", QStringList{"-c", env("WF_TEST_IMAP_EXTRA") + "/" + instance + ".conf"} + args);
    if (!p.waitForFinished(20000)) return "<doveadm timed out>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the SMTP peer saved for the message sent to `recipient`.
struct Saved {
    QString listener;
    QString mechanism;
    bool tls = false;
    QStringList recipients;
    QByteArray data;
};

inline std::optional<Saved> savedFor(const QString &recipient) {
    const QDir dir(env("WF_TEST_SMTP_EXTRA"));
    for (const QString &name : dir.entryList({"*.json"}, QDir::Files, QDir::Name | QDir::Reversed)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const auto j = json::parse(QString::fromUtf8(f.readAll()));
        if (!j) continue;
        Saved s;
        for (const auto &r : (*j)["rcpt_tos"]) s.recipients << QString::fromStdString(r.get<std::string>());
        if (!s.recipients.contains(recipient)) continue;
        s.listener = QString::fromStdString((*j)["listener"].get<std::string>());
        s.mechanism = (*j)["mechanism"].is_string() ? QString::fromStdString((*j)["mechanism"].get<std::string>()) : "";
        s.tls = (*j)["tls"].get<bool>();
        s.data = QByteArray::fromBase64(QByteArray::fromStdString((*j)["data"].get<std::string>()));
        return s;
    }
    return std::nullopt;
}

// The Content-Type values of a message in the order they are written.
inline QStringList contentTypes(const QByteArray &data) {
    static const QRegularExpression type(QStringLiteral("^Content-Type: ([a-z]+/[a-z0-9.+-]+)"),
                                         QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = type.globalMatch(QString::fromUtf8(data));
    while (it.hasNext()) out << it.next().captured(1).toLower();
    return out;
}

} // namespace mailpeers
