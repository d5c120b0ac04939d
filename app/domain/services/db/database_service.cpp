#include "domain/services/db/database_service.h"

#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QUrl>
#include <atomic>
#include <errmsg.h>
#include <mutex>
#include <mysql.h>
#include <sqlite3.h>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "domain/services/db/libpq_api.h"
#include "domain/services/db/mongodb_driver.h"
#include "domain/services/redis/redis_driver.h"
#include "domain/services/db/service_threads.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_login.h"
#include "domain/services/ssh/ssh_tunnel.h"
#include "platform/curl_api.h"
#include "platform/preferences.h"

namespace {

std::atomic<int> g_stepLimitMs{10000};

const QString kRed = QStringLiteral("🔴 ");

// A failure that already carries the text the user sees.
class TestFailure : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    TestFailure *clone() const override { return new TestFailure(*this); }
};

QString limitText(int ms) {
    if (ms % 1000 == 0) return QStringLiteral("%1 detik").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

AppException timeout(const QString &what, int ms) {
    return AppException(QStringLiteral("Batas waktu %1 habis: %2").arg(limitText(ms), what));
}

int limitSeconds(int ms) { return qMax(1, (ms + 999) / 1000); }

QString errorText(const std::exception &e) { return displayMessage(e); }

// Passwords never appear in a message, whatever a client library put into its error text.
QString scrub(QString text, const QString &secret) {
    if (secret.size() >= 3) {
        text.replace(secret, QStringLiteral("****"));
        text.replace(DatabaseService::uriComponent(secret), QStringLiteral("****"));
    }
    return text;
}

QString hostPort(const QString &host, int port) { return host + QLatin1Char(':') + QString::number(port); }

// Wraps the application's host-key prompt and tells how long the user has been deciding,
// so a question left open on screen does not use up a step's time limit.
class TimedPrompt : public HostKeyPrompt {
public:
    explicit TimedPrompt(std::shared_ptr<HostKeyPrompt> inner) : m_inner(std::move(inner)) {}
    QFuture<bool> ask(const HostKeyQuestion &question) override {
        if (!m_inner) return async::ready(false);
        auto asking = m_asking;
        asking->fetch_add(1);
        QFuture<bool> answer;
        try {
            answer = m_inner->ask(question);
        } catch (...) {
            asking->fetch_sub(1);
            throw;
        }
        return answer
            .then(QtFuture::Launch::Sync,
                  [asking](QFuture<bool> done) {
                      asking->fetch_sub(1);
                      return done.result();
                  })
            .onCanceled([asking] {
                asking->fetch_sub(1);
                return false;
            });
    }
    bool asking() const { return m_asking->load() > 0; }

private:
    std::shared_ptr<HostKeyPrompt> m_inner;
    std::shared_ptr<std::atomic<int>> m_asking = std::make_shared<std::atomic<int>>(0);
};

bool waitLimited(const QFuture<void> &f, int limitMs, const TimedPrompt *prompt = nullptr) {
    if (!prompt) return ServiceThreads::waitLimited(f, limitMs);
    return ServiceThreads::waitLimited(f, limitMs, [prompt] { return prompt->asking(); });
}
template <typename T> bool waitLimited(const QFuture<T> &f, int limitMs, const TimedPrompt *prompt = nullptr) {
    return waitLimited(QFuture<void>(f), limitMs, prompt);
}

void tcpConnect(const QString &host, int port, int limitMs) {
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(limitMs)) {
        if (socket.error() == QAbstractSocket::SocketTimeoutError)
            throw timeout(QStringLiteral("koneksi TCP ke ") + hostPort(host, port), limitMs);
        throw AppException(socket.errorString());
    }
    socket.abort();
}

// ---- engine probes ------------------------------------------------------------------------

struct ProbeTarget {
    QString engine;
    QString host;
    int port = 0;
    const ConnectionProfile *profile = nullptr;
    int limitMs = 10000;
};

struct ProbeResult {
    QString checked;
    bool login = true;
    std::optional<QString> notice;
};

QString optionalText(const std::optional<QString> &v) { return v.value_or(QString()); }

QString dbNameOr(const ConnectionProfile &p, const QString &fallback) {
    return p.dbName && !p.dbName->isEmpty() ? *p.dbName : fallback;
}

ProbeResult probeMySql(const ProbeTarget &t) {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
    MYSQL *m = mysql_init(nullptr);
    if (!m) throw AppException(QStringLiteral("Klien MySQL tidak bisa dibuat"));
    auto close = qScopeGuard([m] { mysql_close(m); });
    const unsigned int seconds = unsigned(limitSeconds(t.limitMs));
    const unsigned int protocol = MYSQL_PROTOCOL_TCP;
    const unsigned long maxPacket = 16777216;
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4"); // character set number 45
    mysql_options(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &maxPacket);
    // TLS when the server offers it, as the session does; plain otherwise.
    mysql_ssl_set(m, nullptr, nullptr, nullptr, nullptr, nullptr);
    const QByteArray host = t.host.toUtf8(), user = t.profile->username.toUtf8(), password = t.profile->password.toUtf8();
    if (!mysql_real_connect(m, host.constData(), user.constData(), password.constData(), nullptr, unsigned(t.port), nullptr, 0))
        throw AppException(QStringLiteral("Error %1 (%2): %3")
                               .arg(mysql_errno(m))
                               .arg(QString::fromLatin1(mysql_sqlstate(m)), QString::fromUtf8(mysql_error(m))));
    return {QStringLiteral("Login %1 sebagai %2 di %3 berhasil.").arg(t.engine, t.profile->username, hostPort(t.host, t.port))};
}

ProbeResult probePostgres(const ProbeTarget &t, const QString &defaultDb) {
    const ConnectionProfile &p = *t.profile;
    const QByteArray host = t.host.toUtf8(), port = QByteArray::number(t.port), db = dbNameOr(p, defaultDb).toUtf8(),
                     user = p.username.toUtf8(), password = p.password.toUtf8(),
                     seconds = QByteArray::number(limitSeconds(t.limitMs));
    QList<const char *> keys{"host", "port", "dbname", "connect_timeout", "sslmode", "application_name"};
    QList<const char *> values{host.constData(), port.constData(), db.constData(), seconds.constData(), "prefer", "Wrenfold"};
    if (!user.isEmpty()) {
        keys << "user";
        values << user.constData();
    }
    if (!password.isEmpty()) {
        keys << "password";
        values << password.constData();
    }
    keys << nullptr;
    values << nullptr;
    // expand_dbname 0: a database name is only ever a name, never connection options.
    PGconn *conn = pq().PQconnectdbParams(keys.constData(), values.constData(), 0);
    auto close = qScopeGuard([conn] { pq().PQfinish(conn); });
    if (!conn) throw AppException(QStringLiteral("Klien PostgreSQL tidak bisa dibuat"));
    if (pq().PQstatus(conn) != CONNECTION_OK) throw AppException(QString::fromUtf8(pq().PQerrorMessage(conn)).trimmed());
    return {QStringLiteral("Login %1 sebagai %2 ke database %3 di %4 berhasil.")
                .arg(t.engine, p.username, QString::fromUtf8(db), hostPort(t.host, t.port))};
}

ProbeResult probeMongo(const ProbeTarget &t) {
    const ConnectionProfile &p = *t.profile;
    const QString database = dbNameOr(p, QStringLiteral("admin"));
    MongoConnectOptions options;
    options.uri = DatabaseService::buildMongoUri(p.username, p.password, t.host, t.port, database);
    // The login is checked where the session checks it, so the test and the session agree.
    if (!p.username.isEmpty()) options.uri += QStringLiteral("?authSource=admin");
    options.database = database;
    options.timeoutMs = t.limitMs;
    options.socketTimeoutMs = t.limitMs;
    try {
        MongoDrivers::driver().connect(options);
    } catch (const AppException &e) {
        throw AppException(scrub(e.message(), p.password));
    }
    return {p.username.isEmpty()
                ? QStringLiteral("MongoDB di %1 menjawab ping (tanpa login).").arg(hostPort(t.host, t.port))
                : QStringLiteral("Login MongoDB sebagai %1 di %2 berhasil.").arg(p.username, hostPort(t.host, t.port)),
            true};
}

ProbeResult probeSqlite(const ProbeTarget &t) {
    const QString path = t.profile->host;
    if (!QFileInfo(path).isFile())
        throw TestFailure(kRed + QStringLiteral("SQLite: File tidak ditemukan\nPath: ") + path +
                          QStringLiteral("\nPastikan path file database benar."));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto close = qScopeGuard([db] { sqlite3_close_v2(db); });
    if (rc != SQLITE_OK) throw AppException(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_busy_timeout(db, t.limitMs);
    // Reading the schema reads the file header, so a file that is not a database fails here
    // ("SELECT 1" alone never touches the file).
    char *message = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw AppException(text);
    }
    return {QStringLiteral("File SQLite terbaca: ") + path};
}

size_t collect(char *data, size_t size, size_t count, void *target) {
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

ProbeResult probeFirestore(const ProbeTarget &t) {
    const ConnectionProfile &p = *t.profile;
    const QString project = p.host;
    if (project.isEmpty()) throw TestFailure(kRed + QStringLiteral("Firestore: Project ID belum diisi."));
    if (p.password.isEmpty()) throw TestFailure(kRed + QStringLiteral("Firestore: API Key belum diisi."));
    const QString database = dbNameOr(p, QStringLiteral("(default)"));
    const QByteArray url = (DatabaseService::firestoreEndpoint() + QStringLiteral("/v1/projects/") + project +
                            QStringLiteral("/databases/") + database + QStringLiteral("/documents?pageSize=1&key=") + p.password)
                               .toUtf8();
    CURL *h = curl().easyInit();
    if (!h) throw AppException(QStringLiteral("Klien HTTP tidak bisa dibuat"));
    auto cleanup = qScopeGuard([h] { curl().easyCleanup(h); });
    QByteArray body;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl().easySetopt(h, CURLOPT_URL, url.constData());
    curl().easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl().easySetopt(h, CURLOPT_TIMEOUT_MS, long(t.limitMs));
    curl().easySetopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl().easySetopt(h, CURLOPT_WRITEDATA, &body);
    curl().easySetopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode rc = curl().easyPerform(h);
    if (rc != CURLE_OK) {
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl().easyStrerror(rc));
        throw AppException(scrub(detail, p.password));
    }
    long status = 0;
    curl().easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        throw TestFailure(kRed + QStringLiteral("Firestore: HTTP %1\n").arg(status) + scrub(QString::fromUtf8(body), p.password));
    return {QStringLiteral("Firestore menjawab HTTP 200 untuk project %1, database %2.").arg(project, database)};
}

ProbeResult probeFtp(const ProbeTarget &t) {
    const ConnectionProfile &p = *t.profile;
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(t.host);
    url.setPort(t.port);
    url.setPath(QStringLiteral("/"));
    CURL *h = curl().easyInit();
    if (!h) throw AppException(QStringLiteral("Klien FTP tidak bisa dibuat"));
    auto cleanup = qScopeGuard([h] { curl().easyCleanup(h); });
    const QByteArray address = url.toEncoded(), user = p.username.toUtf8(), password = p.password.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl().easySetopt(h, CURLOPT_URL, address.constData());
    curl().easySetopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl().easySetopt(h, CURLOPT_USERNAME, user.constData());
    curl().easySetopt(h, CURLOPT_PASSWORD, password.constData());
    curl().easySetopt(h, CURLOPT_NOBODY, 1L); // log in, list nothing
    curl().easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl().easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(t.limitMs));
    curl().easySetopt(h, CURLOPT_TIMEOUT_MS, long(t.limitMs));
    curl().easySetopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode rc = curl().easyPerform(h);
    if (rc == CURLE_LOGIN_DENIED)
        throw TestFailure(kRed + QStringLiteral("FTP: Gagal terkoneksi ke server (credential salah atau ditolak)"));
    if (rc != CURLE_OK) {
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl().easyStrerror(rc));
        throw TestFailure(kRed + QStringLiteral("FTP: Koneksi gagal atau timeout.\n") + scrub(detail, p.password));
    }
    return {QStringLiteral("Login FTP sebagai %1 di %2 berhasil.").arg(p.username, hostPort(t.host, t.port))};
}

ProbeResult probeRedis(const ProbeTarget &t) {
    const ConnectionProfile &p = *t.profile;
    const std::unique_ptr<RedisConnection> c = RedisDrivers::driver().connect(t.host, t.port, t.limitMs);
    bool authenticated = false;
    if (!p.password.isEmpty()) {
        if (p.username.isEmpty())
            c->command({"AUTH", p.password.toUtf8()});
        else
            c->command({"AUTH", p.username.toUtf8(), p.password.toUtf8()});
        authenticated = true;
    }
    const QString pong = c->command({"PING"});
    if (pong != QLatin1String("PONG")) throw AppException(QStringLiteral("Jawaban PING tidak dikenal: ") + pong);
    return {authenticated ? QStringLiteral("Login Redis di %1 berhasil; PING dijawab PONG.").arg(hostPort(t.host, t.port))
                          : QStringLiteral("Redis di %1 menjawab PING tanpa login.").arg(hostPort(t.host, t.port))};
}

ProbeResult probePortOnly(const ProbeTarget &t) {
    tcpConnect(t.host, t.port, t.limitMs);
    return {QStringLiteral("Port %1 menerima koneksi TCP; login %2 tidak diuji.").arg(hostPort(t.host, t.port), t.engine), false,
            DatabaseService::portOnlyNotice(t.engine, t.host, t.port)};
}

SshConnectParams sshParams(const QString &host, int port, const QString &user, const QString &password,
                           const ConnectionProfile &p, int limitMs) {
    SshConnectParams s;
    s.host = host;
    s.port = port;
    s.username = user;
    s.password = password;
    if (p.useSshKey) {
        s.privateKey = optionalText(p.sshPrivateKey);
        s.keyPassphrase = optionalText(p.sshKeyPassphrase);
    }
    s.connectTimeoutSeconds = limitSeconds(limitMs);
    return s;
}

// Connects and logs in; false when the limit ran out (the client is then closed by its owner).
void sshLogin(const std::shared_ptr<SshClient> &client, SshConnectParams params, int limitMs) {
    auto prompt = std::make_shared<TimedPrompt>(params.hostKeyPrompt ? params.hostKeyPrompt : HostKeyPrompt::defaultInstance());
    params.hostKeyPrompt = prompt;
    QFuture<void> login = client->connect(params);
    if (!waitLimited(login, limitMs * 2, prompt.get())) {
        client->close();
        throw timeout(QStringLiteral("login SSH ke ") + hostPort(params.host, params.port), limitMs * 2);
    }
    async::take(login);
}

ProbeResult probeSftp(const ProbeTarget &t) {
    const ConnectionProfile &p = *t.profile;
    tcpConnect(t.host, t.port, t.limitMs);
    auto client = std::make_shared<SshClient>();
    auto close = qScopeGuard([client] { waitLimited(client->close(), 5000); });
    sshLogin(client, sshParams(t.host, t.port, p.username, p.password, p, t.limitMs), t.limitMs);
    SshExecOptions sftp;
    sftp.subsystem = QStringLiteral("sftp");
    sftp.timeoutMs = t.limitMs;
    QFuture<SshExecResult> subsystem = client->exec(QString(), sftp);
    if (!waitLimited(subsystem, t.limitMs + 1000)) throw timeout(QStringLiteral("subsistem SFTP"), t.limitMs);
    async::take(subsystem);
    return {QStringLiteral("Login SFTP sebagai %1 di %2 berhasil; subsistem SFTP terbuka.")
                .arg(p.username, hostPort(t.host, t.port))};
}

ProbeResult probeEngine(const ProbeTarget &t) {
    const QString &e = t.engine;
    if (e == EngineNames::postgresql) return probePostgres(t, QStringLiteral("postgres"));
    if (e == EngineNames::mongodb) return probeMongo(t);
    if (e == EngineNames::sqlite) return probeSqlite(t);
    if (e == EngineNames::cockroachdb) return probePostgres(t, QStringLiteral("defaultdb"));
    if (e == EngineNames::supabase) return probePostgres(t, QStringLiteral("postgres"));
    if (e == EngineNames::firestore) return probeFirestore(t);
    if (e == EngineNames::mssql) return probePortOnly(t);
    // Nothing is sent to a REST API, so the form must not call it a successful connection.
    if (e == EngineNames::restApi)
        return {QStringLiteral("REST API tidak dites: tidak ada request yang dikirim ke API."), false,
                DatabaseService::restNotTestedNotice()};
    if (e == EngineNames::ftp) return probeFtp(t);
    if (e == EngineNames::sftp) return probeSftp(t);
    // A Redis server does not speak the MySQL protocol; it is asked for a PING instead.
    if (e == EngineNames::redis) return probeRedis(t);
    return probeMySql(t);
}

// ---- the test ------------------------------------------------------------------------------

ConnectionTestReport runTest(const ConnectionProfile &p) {
    const int limit = DatabaseService::stepLimitMs();
    ConnectionTestReport report;
    std::shared_ptr<SshClient> client;
    std::unique_ptr<SshTunnel> tunnel;
    auto cleanup = qScopeGuard([&] {
        if (tunnel) waitLimited(tunnel->close(), 5000);
        if (client) waitLimited(client->close(), 5000);
    });
    try {
        const bool isRest = p.engine == EngineNames::restApi;
        QString probeHost = isRest ? p.host : DatabaseService::stripScheme(p.host);
        int probePort = p.port;
        bool viaTunnel = false;

        if (p.useSsh && p.sshHost.has_value()) {
            const QString sshHost = DatabaseService::stripScheme(*p.sshHost);
            const QString sshUser = optionalText(p.sshUsername);
            auto messageA = [&](const QString &error) {
                return kRed + QStringLiteral("SSH: Tidak dapat terhubung ke ") + hostPort(sshHost, p.sshPort) +
                       QStringLiteral("\nPastikan host dan port SSH benar dan server dapat dijangkau.\n\nDetail: ") + error;
            };
            auto messageB = [&](const QString &error) {
                return kRed + QStringLiteral("SSH: Autentikasi gagal ke ") + sshUser + QLatin1Char('@') + *p.sshHost +
                       QStringLiteral("\nPeriksa username, password, atau private key.\n\nDetail: ") + error;
            };
            try {
                tcpConnect(sshHost, p.sshPort, limit);
            } catch (const std::exception &e) {
                report.failure = messageA(errorText(e));
                return report;
            }
            client = std::make_shared<SshClient>();
            try {
                sshLogin(client, sshParams(sshHost, p.sshPort, sshUser, optionalText(p.sshPassword), p, limit), limit);
            } catch (const SshHostKeyChanged &e) {
                report.failure = kRed + QStringLiteral("SSH: ") + errorText(e);
                report.hostKeyChange = e.change();
                return report;
            } catch (const SshException &e) {
                // The server did not complete the SSH handshake: it could not be reached as SSH.
                report.failure = e.stage() == SshException::Stage::Connect ? messageA(errorText(e)) : messageB(errorText(e));
                return report;
            } catch (const std::exception &e) {
                report.failure = messageB(errorText(e));
                return report;
            }
            report.checked << QStringLiteral("Login SSH sebagai %1 di %2 berhasil.").arg(sshUser, hostPort(sshHost, p.sshPort));
            if (p.isSshOnly()) {
                report.loginVerified = true;
                return report;
            }
            tunnel = std::make_unique<SshTunnel>();
            try {
                QFuture<int> opened = tunnel->open(client, p.host, p.port);
                if (!waitLimited(opened, limit)) throw timeout(QStringLiteral("listener tunnel SSH"), limit);
                probePort = async::take(opened);
                probeHost = QStringLiteral("127.0.0.1");
                viaTunnel = true;
            } catch (const std::exception &e) {
                report.failure = kRed + QStringLiteral("SSH Tunnel: Gagal membuat port forwarding ke ") +
                                 hostPort(p.host, p.port) +
                                 QStringLiteral("\nPastikan DB host bisa dijangkau dari server SSH.\n\nDetail: ") + errorText(e);
                return report;
            }
            report.checked << QStringLiteral("Tunnel SSH ke %1 lewat 127.0.0.1:%2.").arg(hostPort(p.host, p.port)).arg(probePort);
        } else if (p.isSshOnly()) {
            report.failure = kRed + QStringLiteral("SSH Only memerlukan SSH Host yang valid.");
            return report;
        }

        try {
            const ProbeResult r = probeEngine(ProbeTarget{p.engine, probeHost, probePort, &p, limit});
            report.checked << r.checked;
            report.loginVerified = r.login;
            report.notice = r.notice;
        } catch (const TestFailure &e) {
            report.failure = e.message();
        } catch (const std::exception &e) {
            report.failure = kRed + QStringLiteral("Database: Koneksi ke ") + p.engine +
                             (viaTunnel ? QStringLiteral(" (via SSH Tunnel)") : QString()) + QStringLiteral(" gagal\nHost: ") +
                             hostPort(probeHost, probePort) + QStringLiteral("  |  User: ") + p.username +
                             QStringLiteral("\n\nDetail: ") + scrub(errorText(e), p.password);
        }
    } catch (const std::exception &e) {
        report.failure = kRed + QStringLiteral("Error tidak terduga: ") + errorText(e);
    } catch (...) {
        report.failure = kRed + QStringLiteral("Error tidak terduga: kesalahan tidak dikenal");
    }
    return report;
}

} // namespace

QFuture<ConnectionTestReport> DatabaseService::testConnectionReport(const ConnectionProfile &profile) {
    return ServiceThreads::run<ConnectionTestReport>([profile] {
        ConnectionTestReport report = runTest(profile);
        if (report.failure) wfLog("DatabaseService") << "test of" << profile.engine << "failed";
        return report;
    });
}

QFuture<std::optional<QString>> DatabaseService::testConnection(const ConnectionProfile &profile) {
    return testConnectionReport(profile).then(QtFuture::Launch::Sync,
                                              [](const ConnectionTestReport &r) { return r.failure ? r.failure : r.notice; });
}

QString DatabaseService::portOnlyNotice(const QString &engine, const QString &host, int port) {
    return QStringLiteral("🟡 %1: Port %2 menerima koneksi, tetapi login belum diuji.\n"
                          "Wrenfold tidak punya klien %1; username dan password belum diperiksa.")
        .arg(engine, hostPort(host, port));
}

QString DatabaseService::restNotTestedNotice() {
    return QStringLiteral("🟡 REST API belum diuji: tidak ada request yang dikirim ke API.\n"
                          "Kirim request dari REST client untuk memeriksa URL dan autentikasi.");
}

std::optional<SshConnectParams> DatabaseService::sshClientParams(const ConnectionProfile &profile) {
    const QString host = profile.useSsh ? optionalText(profile.sshHost) : profile.host;
    if (host.trimmed().isEmpty()) return std::nullopt;
    const SshLoginAddress a{host, profile.useSsh ? profile.sshPort : profile.port, profile.sshUsername.value_or(profile.username),
                            profile.sshPassword.value_or(profile.password)};
    return SshLogin::record(a, profile, SshPasswordUse::always, SshKeyLoading::afterConnect);
}

QFuture<std::shared_ptr<SshClient>> DatabaseService::getSshClient(const ConnectionProfile &profile) {
    const auto params = sshClientParams(profile);
    if (!params) return async::ready(std::shared_ptr<SshClient>());
    return SshClient::connectTo(*params);
}

QString DatabaseService::uriComponent(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!~*'()")));
}

QString DatabaseService::buildMongoUri(const QString &username, const QString &password, const QString &host, int port,
                                       const QString &database) {
    const QString address = host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
    if (username.isEmpty()) return QStringLiteral("mongodb://") + address;
    return QStringLiteral("mongodb://") + uriComponent(username) + QLatin1Char(':') + uriComponent(password) + QLatin1Char('@') +
           address;
}

QString DatabaseService::stripScheme(const QString &host) {
    static const QRegularExpression scheme(QStringLiteral("^(ftp|sftp|http|https)://"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = host;
    return out.remove(scheme);
}

int DatabaseService::stepLimitMs() { return g_stepLimitMs.load(); }
void DatabaseService::setStepLimitMs(int ms) { g_stepLimitMs.store(qMax(100, ms)); }

QString DatabaseService::firestoreEndpoint() {
    QString endpoint = Preferences::instance()
                           .getString(QStringLiteral("firestore_endpoint"))
                           .value_or(QStringLiteral("https://firestore.googleapis.com"))
                           .trimmed();
    while (endpoint.endsWith(QLatin1Char('/'))) endpoint.chop(1);
    return endpoint.isEmpty() ? QStringLiteral("https://firestore.googleapis.com") : endpoint;
}
