#include "domain/services/docker/docker_engine.h"

#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/curl_api.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/streaming_process.h"

namespace {
QMutex &endpointMutex() {
    static QMutex m;
    return m;
}
std::optional<DockerEndpoint> &cachedEndpoint() {
    static std::optional<DockerEndpoint> e;
    return e;
}

// Requests wait on curl; a pool of their own keeps them off the shared workers.
QThreadPool *requestPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(8);
        return p;
    }();
    return pool;
}

// Program runs may last as long as a foreground container: a pool of their own, so they never
// hold up the Engine API's requests.
QThreadPool *programPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(32);
        return p;
    }();
    return pool;
}

size_t collectBody(char *data, size_t size, size_t count, void *target) {
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

DockerApi::Reply perform(const DockerEndpoint &endpoint, const QByteArray &method, const QString &path, int timeoutMs) {
    const CurlFunctions &c = curl();
    CURL *h = c.easyInit();
    if (!h) throw AppException(QStringLiteral("Docker API: no curl handle"));
    const QByteArray socket = endpoint.socketPath.toLocal8Bit();
    const QByteArray url =
        (endpoint.isTcp() ? QByteArray("http://") + endpoint.tcpAddress.toUtf8() : QByteArray("http://localhost")) + path.toUtf8();
    QByteArray body;
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist *headers = c.slistAppend(nullptr, "Accept:"); // the request carries no header of ours
    c.easySetopt(h, CURLOPT_URL, url.constData());
    if (!endpoint.isTcp()) c.easySetopt(h, CURLOPT_UNIX_SOCKET_PATH, socket.constData());
    c.easySetopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
    if (method == "HEAD") c.easySetopt(h, CURLOPT_NOBODY, 1L);
    c.easySetopt(h, CURLOPT_HTTPHEADER, headers);
    c.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http");
    c.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(h, CURLOPT_NOPROXY, "*");
    c.easySetopt(h, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    c.easySetopt(h, CURLOPT_WRITEFUNCTION, collectBody);
    c.easySetopt(h, CURLOPT_WRITEDATA, &body);
    c.easySetopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = c.easyPerform(h);
    long status = 0;
    c.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    c.easyCleanup(h);
    c.slistFreeAll(headers);
    if (rc == CURLE_OPERATION_TIMEDOUT)
        throw AppException(QStringLiteral("Docker API: no answer from %1 within %2 ms").arg(endpoint.display()).arg(timeoutMs));
    if (rc != CURLE_OK)
        throw AppException(QStringLiteral("Docker API (%1): %2")
                               .arg(endpoint.display(), QString::fromUtf8(error[0] ? error : c.easyStrerror(rc))));
    return {int(status), body};
}

// "Docker API error " + the status for anything but 200.
DockerApi::Reply expectOk(const DockerApi::Reply &r) {
    if (r.status != 200) throw AppException(QStringLiteral("Docker API error ") + QString::number(r.status));
    return r;
}
} // namespace

DockerEndpoint DockerEndpoint::resolve(const QString &setting, const QProcessEnvironment &environment) {
    auto fromAddress = [](const QString &address) -> std::optional<DockerEndpoint> {
        if (address.startsWith(QLatin1String("unix://"))) return DockerEndpoint{address.mid(7), {}};
        if (address.startsWith(QLatin1String("tcp://"))) {
            QString rest = address.mid(6);
            while (rest.endsWith(QLatin1Char('/'))) rest.chop(1);
            return DockerEndpoint{{}, rest};
        }
        if (address.startsWith(QLatin1Char('/'))) return DockerEndpoint{address, {}};
        return std::nullopt;
    };
    if (auto e = fromAddress(setting.trimmed())) return *e;
    if (auto e = fromAddress(environment.value(QStringLiteral("DOCKER_HOST")).trimmed())) return *e;
    return DockerEndpoint{QString::fromLatin1(kDefaultSocket), {}};
}

DockerEndpoint DockerEndpoint::current() {
    QMutexLocker lock(&endpointMutex());
    if (!cachedEndpoint())
        cachedEndpoint() = resolve(Preferences::instance().getString(QString::fromLatin1(kSettingKey), {}),
                                   QProcessEnvironment::systemEnvironment());
    return *cachedEndpoint();
}

void DockerEndpoint::resetForTests() {
    QMutexLocker lock(&endpointMutex());
    cachedEndpoint().reset();
}

namespace DockerApi {
QFuture<Reply> request(const DockerEndpoint &endpoint, const QByteArray &method, const QString &path, int timeoutMs) {
    return QtConcurrent::run(requestPool(), [=] { return perform(endpoint, method, path, timeoutMs); });
}

QFuture<Reply> request(const QByteArray &method, const QString &path, int timeoutMs) {
    return request(DockerEndpoint::current(), method, path, timeoutMs);
}

QFuture<bool> isAvailable() {
    return request("GET", QStringLiteral("/info"), 2000).then([](QFuture<Reply> f) {
        try {
            return f.result().status == 200;
        } catch (...) {
            return false;
        }
    });
}

QFuture<QString> version() {
    return request("GET", QStringLiteral("/version"), 3000).then([](const Reply &r) {
        return r.status == 200 ? DockerAnswers::versionFromApi(r.body) : QString();
    });
}

QFuture<QList<DockerContainer>> containers() {
    return request("GET", QStringLiteral("/containers/json?all=true"), 5000).then([](const Reply &r) {
        return DockerAnswers::containersFromApi(expectOk(r).body);
    });
}

QFuture<QList<Json>> images() {
    return request("GET", QStringLiteral("/images/json"), 5000).then([](const Reply &r) {
        return DockerAnswers::imagesFromApi(expectOk(r).body);
    });
}

QFuture<bool> containerAction(const QString &id, const QString &action) {
    const bool remove = action == QLatin1String("rm");
    const QString path = QStringLiteral("/containers/") + id + (remove ? QString() : QLatin1Char('/') + action);
    return request(remove ? "DELETE" : "POST", path, 10000).then([](const Reply &r) { return r.status >= 200 && r.status < 300; });
}

QFuture<bool> removeImage(const QString &id) {
    return request("DELETE", QStringLiteral("/images/") + id, 10000).then([](const Reply &r) {
        return r.status >= 200 && r.status < 300;
    });
}

DockerReach probe(const DockerEndpoint &endpoint) {
    if (endpoint.isTcp()) return DockerReach::Refused;
    if (!QFileInfo::exists(endpoint.socketPath)) return DockerReach::Missing;
    const QByteArray path = endpoint.socketPath.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path)) return DockerReach::Missing;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return DockerReach::Refused;
    const int rc = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    const int err = errno;
    ::close(fd);
    if (rc == 0) return DockerReach::Reached;
    if (err == EACCES || err == EPERM) return DockerReach::Denied;
    if (err == ENOENT) return DockerReach::Missing;
    return DockerReach::Refused;
}
} // namespace DockerApi

QString dockerEngineHint(const DockerEndpoint &endpoint, DockerReach reach, const QString &closingKey) {
    const char *first = reach == DockerReach::Missing  ? "dk_engine_socket_missing"
                        : reach == DockerReach::Denied ? "dk_engine_socket_denied"
                                                       : "dk_engine_socket_refused";
    QString text = AppStrings::of(QString::fromLatin1(first)).arg(endpoint.display()) + QLatin1Char('\n') +
                   AppStrings::of(QStringLiteral("dk_engine_start_hint")) + QStringLiteral("\n\n") +
                   AppStrings::of(QStringLiteral("dk_engine_start_command"));
    if (!closingKey.isEmpty()) text += QStringLiteral("\n\n") + AppStrings::of(closingKey);
    return text;
}

QString dockerEngineHint(const QString &closingKey) {
    const DockerEndpoint endpoint = DockerEndpoint::current();
    return dockerEngineHint(endpoint, DockerApi::probe(endpoint), closingKey);
}

namespace {
struct BinState {
    QMutex mutex;
    std::optional<QString> path;
    QStringList candidates = DockerBin::defaultCandidates();
    QString which = QStringLiteral("which");
    int timeoutOverride = 0;
};
BinState &bin() {
    static BinState s;
    return s;
}

QString resolveProgram(const QStringList &candidates, const QString &which) {
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile()) return c;
    ProcessOptions options;
    options.timeoutMs = 5000;
    const ProcessResult r = ProcessRunner::runSync(which, {QStringLiteral("docker")}, options);
    if (r.started && r.exitCode == 0 && !r.stdOut.trimmed().isEmpty()) return r.stdOut.trimmed();
    return QStringLiteral("docker");
}

// The engine the settings chose reaches the program too.
QMap<QString, QString> programEnvironment() {
    QMap<QString, QString> env;
    const QString setting = Preferences::instance().getString(QString::fromLatin1(DockerEndpoint::kSettingKey), {}).trimmed();
    if (!setting.isEmpty()) {
        const DockerEndpoint e = DockerEndpoint::current();
        env.insert(QStringLiteral("DOCKER_HOST"), e.isTcp() ? QStringLiteral("tcp://") + e.tcpAddress : QStringLiteral("unix://") + e.socketPath);
    }
    return env;
}
} // namespace

namespace DockerBin {
QStringList defaultCandidates() {
    return {QStringLiteral("/usr/local/bin/docker"), QStringLiteral("/opt/homebrew/bin/docker"), QStringLiteral("/usr/bin/docker"),
            QStringLiteral("/Applications/Docker.app/Contents/Resources/bin/docker"), QStringLiteral("/snap/bin/docker")};
}

void setCandidatesForTests(const QStringList &candidates, const QString &whichProgram) {
    QMutexLocker lock(&bin().mutex);
    bin().candidates = candidates;
    bin().which = whichProgram;
    bin().path.reset();
}

void resetForTests() {
    QMutexLocker lock(&bin().mutex);
    bin().candidates = defaultCandidates();
    bin().which = QStringLiteral("which");
    bin().path.reset();
    bin().timeoutOverride = 0;
}

QFuture<QString> path() {
    {
        QMutexLocker lock(&bin().mutex);
        if (bin().path) return async::ready(*bin().path);
    }
    return QtConcurrent::run(requestPool(), [] {
        QStringList candidates;
        QString which;
        {
            QMutexLocker lock(&bin().mutex);
            if (bin().path) return *bin().path;
            candidates = bin().candidates;
            which = bin().which;
        }
        const QString found = resolveProgram(candidates, which);
        QMutexLocker lock(&bin().mutex);
        if (!bin().path) bin().path = found;
        return *bin().path;
    });
}

int oneShotTimeoutMs() {
    {
        QMutexLocker lock(&bin().mutex);
        if (bin().timeoutOverride > 0) return bin().timeoutOverride;
    }
    const QString v = Preferences::instance().getString(QStringLiteral("docker_run_timeout_ms"), {});
    const int ms = v.toInt();
    return ms > 0 ? ms : 30000;
}

void setOneShotTimeoutForTests(int ms) {
    QMutexLocker lock(&bin().mutex);
    bin().timeoutOverride = ms;
}

QFuture<DockerRunResult> run(const QStringList &arguments, int timeoutMs) {
    const QMap<QString, QString> env = programEnvironment();
    return path().then(programPool(), [arguments, timeoutMs, env](const QString &program) {
        ProcessOptions options;
        options.timeoutMs = timeoutMs;
        options.localEncoding = true;
        options.environment = env;
        const ProcessResult r = ProcessRunner::runSync(program, arguments, options);
        if (!r.started) throw DockerStartFailure(program + QStringLiteral(": ") + r.stdErr);
        if (r.timedOut) throw AppException(AppStrings::of(QStringLiteral("dk_run_timed_out")).arg(timeoutMs / 1000.0));
        return DockerRunResult{r.exitCode, r.stdOut, r.stdErr};
    });
}

QFuture<DockerRunResult> runOnce(const QStringList &arguments) { return run(arguments, oneShotTimeoutMs()); }
} // namespace DockerBin

DockerProcess::DockerProcess(QStringList arguments, QObject *parent) : QObject(parent), m_arguments(std::move(arguments)) {}

DockerProcess::~DockerProcess() { kill(); }

void DockerProcess::start() {
    const QMap<QString, QString> env = programEnvironment();
    DockerBin::path().then(this, [this, env](const QString &program) {
        if (m_killed) return;
        m_process = new StreamingProcess(program, m_arguments, this);
        if (!env.isEmpty()) {
            auto e = QProcessEnvironment::systemEnvironment();
            for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
            m_process->setEnvironment(e);
        }
        m_process->setStopGraceMs(1000);
        auto out = std::make_shared<DockerLineSplitter>();
        auto err = std::make_shared<DockerLineSplitter>();
        auto lastError = std::make_shared<QString>();
        connect(m_process, &StreamingProcess::started, this, &DockerProcess::started);
        connect(m_process, &StreamingProcess::standardOutput, this, [this, out](const QByteArray &chunk) {
            for (const QString &line : out->feed(chunk)) Q_EMIT outputLine(line);
        });
        connect(m_process, &StreamingProcess::standardError, this, [this, err, lastError](const QByteArray &chunk) {
            for (const QString &line : err->feed(chunk)) {
                if (!line.trimmed().isEmpty()) *lastError = line.trimmed();
                Q_EMIT errorLine(line);
            }
        });
        connect(m_process, &StreamingProcess::finished, this, [this, out, err, lastError](int code, bool) {
            for (const QString &line : out->finish()) Q_EMIT outputLine(line);
            for (const QString &line : err->finish()) {
                if (!line.trimmed().isEmpty()) *lastError = line.trimmed();
                Q_EMIT errorLine(line);
            }
            Q_EMIT ended(code, *lastError);
        });
        connect(m_process, &StreamingProcess::failed, this, [this, program](const QString &message) {
            Q_EMIT failedToStart(program + QStringLiteral(": ") + message);
        });
        m_process->start();
    });
}

void DockerProcess::kill() {
    m_killed = true;
    if (m_process && m_process->isRunning()) {
        m_process->disconnect(this);
        // The group gets SIGKILL: a killed follower must not linger while its grace runs.
        delete m_process;
    }
    m_process = nullptr;
}

bool DockerProcess::isRunning() const { return m_process && m_process->isRunning(); }

qint64 DockerProcess::processId() const { return m_process ? m_process->processId() : 0; }

QStringList DockerLineSplitter::feed(const QByteArray &chunk) {
    m_pending += chunk;
    QStringList lines;
    qsizetype at;
    while ((at = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(at);
        if (line.endsWith('\r')) line.chop(1);
        lines << QString::fromUtf8(line);
        m_pending.remove(0, at + 1);
    }
    return lines;
}

QStringList DockerLineSplitter::finish() {
    QStringList lines;
    if (!m_pending.isEmpty()) lines << QString::fromUtf8(m_pending);
    m_pending.clear();
    return lines;
}
