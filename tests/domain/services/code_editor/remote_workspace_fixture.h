#pragma once
// A folder of the harness's sshd for the code editor's remote steps, made at test time in the
// test user's home: "b.txt", "A" and "a", a link to a folder, a file that is not valid UTF-8, a
// 5 MB file, and, when the server runs as an unprivileged user while the tests run as root, two
// folders owned by root that the server cannot list ("closed") or write in ("readonly").
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "domain/models/connection_profile.h"
#include "support/test_env.h"

namespace remotefixture {

inline QByteArray bigBytes() {
    QByteArray b(5 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < b.size(); ++i) b[i] = char('a' + (i * 7 + i / 4096) % 26);
    return b;
}

inline const QByteArray kNotUtf8 = QByteArray("caf\xe9 \xff\xfe end\n");

class RemoteTree {
public:
    explicit RemoteTree(const testenv::Server &server) {
        const passwd *pw = getpwnam(server.user.toUtf8().constData());
        m_uid = pw ? pw->pw_uid : geteuid();
        m_gid = pw ? pw->pw_gid : getegid();
        const QString home = pw ? QFile::decodeName(pw->pw_dir) : QDir::homePath();
        m_root = home + "/wf-ce-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Root-owned folders shut the server's user out only when that user is another one.
        m_canLock = geteuid() == 0 && m_uid != 0;
        folder("");
        file("b.txt", "hello\n");
        folder("A");
        folder("a");
        file("a/inner.txt", "inner\n");
        folder("a/sub");
        file("latin1.txt", kNotUtf8);
        file("big.bin", bigBytes());
        QFile::link(m_root + "/A", m_root + "/tolink");
        own(m_root + "/tolink", true);
        if (m_canLock) {
            QDir().mkpath(m_root + "/closed");
            ::chmod(QFile::encodeName(m_root + "/closed").constData(), 0700);
            QDir().mkpath(m_root + "/readonly");
            ::chmod(QFile::encodeName(m_root + "/readonly").constData(), 0555);
        }
    }
    ~RemoteTree() { QDir(m_root).removeRecursively(); }

    const QString &root() const { return m_root; }
    bool canLock() const { return m_canLock; }
    QByteArray read(const QString &relative) const {
        QFile f(m_root + "/" + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void file(const QString &relative, const QByteArray &bytes) {
        QFile f(m_root + "/" + relative);
        if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << relative.toStdString();
        f.write(bytes);
        f.close();
        own(f.fileName());
    }
    void folder(const QString &relative) {
        const QString path = relative.isEmpty() ? m_root : m_root + "/" + relative;
        QDir().mkpath(path);
        own(path);
    }

private:
    void own(const QString &path, bool link = false) const {
        if (geteuid() != 0) return;
        const QByteArray p = QFile::encodeName(path);
        if (link)
            (void)::lchown(p.constData(), m_uid, m_gid);
        else
            (void)::chown(p.constData(), m_uid, m_gid);
    }

    QString m_root;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_canLock = false;
};

// An "SSH Only" profile of the harness's sshd (by key when the harness has no password).
inline ConnectionProfile sshProfile(const testenv::Server &s, const QString &id = "ce-remote", const QString &alias = "Harness") {
    ConnectionProfile p(id, alias, "SSH Only", s.host, s.port, s.user, s.password);
    p.useSshKey = s.password.isEmpty();
    if (p.useSshKey) p.sshPrivateKey = s.extra;
    return p;
}

} // namespace remotefixture
