#include "domain/services/sftp/ftp_client.h"

#include <QStringList>
#include <algorithm>
#include <QUrl>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "platform/curl_api.h"

struct FtpClient::State {
    CURL *handle = nullptr;
    bool loggedIn = false;
    bool closed = false;
    QString cwd = QStringLiteral("/"); // the folder the last CWD went to
    QStringList replies;               // control replies of the last request
    QByteArray body;
    ~State() {
        if (handle) curl().easyCleanup(handle);
    }
};

namespace {

size_t ftpCollectBody(char *data, size_t size, size_t count, void *target) {
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

size_t ftpCollectReply(char *data, size_t size, size_t count, void *target) {
    const QString line = QString::fromUtf8(data, qsizetype(size * count)).trimmed();
    if (!line.isEmpty()) static_cast<QStringList *>(target)->append(line);
    return size * count;
}

// A folder as a URL path curl changes into with one CWD: "%2F" keeps it absolute.
QByteArray folderUrl(const FtpClientParams &p, const QString &folder) {
    QString path = folder;
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QByteArray url = "ftp://" + QUrl::toPercentEncoding(p.host, ":[]") + ':' + QByteArray::number(p.port) + "/%2F";
    if (!path.isEmpty()) url += utf8::bytesOfName(path).toPercentEncoding("/") + '/';
    else url += '/';
    return url;
}

QString lastReply(const QStringList &replies) {
    for (qsizetype i = replies.size() - 1; i >= 0; --i)
        if (!replies[i].isEmpty() && replies[i][0].isDigit()) return replies[i];
    return QString();
}

class FtpRequest {
public:
    FtpRequest(FtpClient::State &s, const FtpClientParams &p) : m_s(s), m_p(p) {
        if (!m_s.handle) {
            m_s.handle = curl().easyInit();
            if (!m_s.handle) throw AppException(QStringLiteral("Klien FTP tidak bisa dibuat"));
        }
        curl().easyReset(m_s.handle); // keeps the open connection
        m_user = p.username.toUtf8();
        m_password = p.password.toUtf8();
        CURL *h = m_s.handle;
        m_s.replies.clear();
        m_s.body.clear();
        curl().easySetopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl().easySetopt(h, CURLOPT_USERNAME, m_user.constData());
        curl().easySetopt(h, CURLOPT_PASSWORD, m_password.constData());
        curl().easySetopt(h, CURLOPT_NOSIGNAL, 1L);
        curl().easySetopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl().easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(p.connectTimeoutMs));
        curl().easySetopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max(1, p.commandTimeoutMs / 1000)));
        curl().easySetopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl().easySetopt(h, CURLOPT_LOW_SPEED_TIME, long(std::max(1, p.commandTimeoutMs / 1000)));
        curl().easySetopt(h, CURLOPT_HEADERFUNCTION, ftpCollectReply);
        curl().easySetopt(h, CURLOPT_HEADERDATA, &m_s.replies);
        curl().easySetopt(h, CURLOPT_WRITEFUNCTION, ftpCollectBody);
        curl().easySetopt(h, CURLOPT_WRITEDATA, &m_s.body);
        curl().easySetopt(h, CURLOPT_ERRORBUFFER, m_error);
    }
    ~FtpRequest() {
        if (m_quote) curl().slistFreeAll(m_quote);
    }

    void folder(const QString &path) {
        m_url = folderUrl(m_p, path);
        curl().easySetopt(m_s.handle, CURLOPT_URL, m_url.constData());
    }
    void nobody() { curl().easySetopt(m_s.handle, CURLOPT_NOBODY, 1L); }
    // Commands with absolute paths need no CWD; the working folder stays.
    void noCwd() { curl().easySetopt(m_s.handle, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD)); }
    void quote(const QStringList &commands) {
        for (const QString &c : commands) {
            m_commands.append(utf8::bytesOfName(c)); // a listed name that is not UTF-8 keeps its bytes
            m_quote = curl().slistAppend(m_quote, m_commands.last().constData());
        }
        curl().easySetopt(m_s.handle, CURLOPT_QUOTE, m_quote);
    }

    // Runs the request; `what` names it in the failure text.
    void perform(const QString &what) {
        m_error[0] = 0;
        const CURLcode rc = curl().easyPerform(m_s.handle);
        if (rc == CURLE_OK) return;
        const QString detail = m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl().easyStrerror(rc));
        const QString reply = lastReply(m_s.replies);
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            if (!m_s.loggedIn)
                throw AppException(QStringLiteral("Waktu habis: FTP server tidak menjawab dalam %1 detik.").arg(m_p.connectTimeoutMs / 1000));
            throw AppException(QStringLiteral("FTP %1: waktu habis, server tidak menjawab dalam %2 detik.")
                                   .arg(what)
                                   .arg(m_p.commandTimeoutMs / 1000));
        }
        if (!m_s.loggedIn) {
            throw AppException(QStringLiteral("Gagal terhubung ke FTP server. ") + (reply.isEmpty() ? detail : reply));
        }
        throw AppException(QStringLiteral("FTP %1 gagal: %2").arg(what, reply.isEmpty() ? detail : reply));
    }

private:
    FtpClient::State &m_s;
    const FtpClientParams &m_p;
    QByteArray m_user, m_password, m_url;
    QList<QByteArray> m_commands;
    curl_slist *m_quote = nullptr;
    char m_error[CURL_ERROR_SIZE] = {0};
};

void ensureOpen(const FtpClient::State &s) {
    if (s.closed) throw AppException(QStringLiteral("Koneksi FTP sudah ditutup."));
}

void loginNow(FtpClient::State &s, const FtpClientParams &p) {
    FtpRequest r(s, p);
    r.folder(QStringLiteral("/"));
    r.nobody();
    r.noCwd();
    r.perform(QStringLiteral("login"));
    s.loggedIn = true;
    s.cwd = QStringLiteral("/");
}

QList<FtpListEntry> listNow(FtpClient::State &s, const FtpClientParams &p, const QString &path) {
    ensureOpen(s);
    FtpRequest r(s, p);
    r.folder(path);
    r.perform(QStringLiteral("LIST ") + path);
    s.cwd = path;
    return FtpListing::parse(s.body);
}

void commandNow(FtpClient::State &s, const FtpClientParams &p, const QStringList &commands, const QString &what) {
    ensureOpen(s);
    FtpRequest r(s, p);
    r.folder(QStringLiteral("/"));
    r.nobody();
    r.noCwd();
    r.quote(commands);
    r.perform(what);
}

QString childPath(const QString &folder, const QString &name) {
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

void removeTreeNow(FtpClient::State &s, const FtpClientParams &p, const QString &path, int depth) {
    if (depth > 64) throw AppException(QStringLiteral("FTP RMD %1 gagal: folder terlalu dalam").arg(path));
    const QList<FtpListEntry> entries = listNow(s, p, path);
    for (const FtpListEntry &e : entries) {
        if (e.name == QLatin1String(".") || e.name == QLatin1String("..")) continue;
        const QString child = childPath(path, e.name);
        if (e.type == FtpListEntry::Type::folder) removeTreeNow(s, p, child, depth + 1);
        else commandNow(s, p, {QStringLiteral("DELE ") + child}, QStringLiteral("DELE ") + child);
    }
    commandNow(s, p, {QStringLiteral("RMD ") + path}, QStringLiteral("RMD ") + path);
}

// Names reach the server inside one command line: a line break would start another command.
void checkPath(const QString &path) {
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')) || path.contains(QChar(0)))
        throw AppException(QStringLiteral("Nama tidak valid untuk FTP: ") + path.simplified());
}

} // namespace

FtpClient::FtpClient(FtpClientParams params)
    : m_params(std::move(params)), m_state(std::make_shared<State>()), m_worker(std::make_shared<SerialWorker>()) {}

FtpClient::~FtpClient() = default;

QFuture<void> FtpClient::connect() {
    return m_worker->run([s = m_state, p = m_params] { loginNow(*s, p); });
}

QFuture<QList<FtpListEntry>> FtpClient::list(const QString &path) {
    return m_worker->run([s = m_state, p = m_params, path] {
        checkPath(path);
        return listNow(*s, p, path);
    });
}

QFuture<void> FtpClient::rename(const QString &oldPath, const QString &newPath) {
    return m_worker->run([s = m_state, p = m_params, oldPath, newPath] {
        checkPath(oldPath);
        checkPath(newPath);
        commandNow(*s, p, {QStringLiteral("RNFR ") + oldPath, QStringLiteral("RNTO ") + newPath},
                   QStringLiteral("RNFR ") + oldPath + QStringLiteral(" RNTO ") + newPath);
    });
}

QFuture<void> FtpClient::remove(const QString &path) {
    return m_worker->run([s = m_state, p = m_params, path] {
        checkPath(path);
        commandNow(*s, p, {QStringLiteral("DELE ") + path}, QStringLiteral("DELE ") + path);
    });
}

QFuture<void> FtpClient::mkdir(const QString &path) {
    return m_worker->run([s = m_state, p = m_params, path] {
        checkPath(path);
        commandNow(*s, p, {QStringLiteral("MKD ") + path}, QStringLiteral("MKD ") + path);
    });
}

QFuture<void> FtpClient::rmdir(const QString &path) {
    return m_worker->run([s = m_state, p = m_params, path] {
        checkPath(path);
        commandNow(*s, p, {QStringLiteral("RMD ") + path}, QStringLiteral("RMD ") + path);
    });
}

QFuture<void> FtpClient::removeTree(const QString &path) {
    return m_worker->run([s = m_state, p = m_params, path] {
        checkPath(path);
        const QString before = s->cwd;
        removeTreeNow(*s, p, path, 0);
        FtpRequest back(*s, p);
        back.folder(before);
        back.nobody();
        try {
            back.perform(QStringLiteral("CWD ") + before);
            s->cwd = before;
        } catch (const AppException &) {
            // The folder the connection was in may have been inside the tree.
        }
    });
}

QFuture<void> FtpClient::disconnect() {
    return m_worker->run([s = m_state] {
        if (s->closed) return;
        s->closed = true;
        if (s->handle) {
            curl().easyCleanup(s->handle); // sends QUIT on the open connection
            s->handle = nullptr;
        }
    });
}
