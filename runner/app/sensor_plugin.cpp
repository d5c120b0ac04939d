#include "sensor_plugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "auth_helper.h"

#include "core/utils/async.h"
#include "plugin_registry.h"
#include "services/system/linux_system_readers.h"
#include "smc_param_struct.h"
#include "smc_service.h"

Q_LOGGING_CATEGORY(lcSensorSmc, "wrenfold.sensors.smc", QtWarningMsg)

namespace {

const QString kChannel = QStringLiteral("app/sensors");

struct PluginState {
    QMutex lock;
    std::unique_ptr<MethodChannel> channel;
    std::optional<SysRoots> roots;
    SensorPlugin::AdminWriter admin;
    std::optional<HelperPaths> helper;
    std::optional<uid_t> daemonOwner;
};

PluginState &state() {
    static PluginState s;
    return s;
}

SysRoots roots() {
    QMutexLocker lock(&state().lock);
    return state().roots.value_or(SystemMonitorService::defaultRoots());
}

HelperPaths helperPaths() {
    QMutexLocker lock(&state().lock);
    return state().helper.value_or(HelperPaths::system());
}

uid_t daemonOwner() {
    QMutexLocker lock(&state().lock);
    return state().daemonOwner.value_or(0);
}

// Two requests that find no daemon never start two.
QMutex &daemonStartLock() {
    static QMutex lock;
    return lock;
}

QString shellQuoted(const QString &text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool probeAnswers() { return SensorPlugin::sendDaemonCommand(QStringLiteral("PING\n")) == QStringLiteral("PONG"); }

bool probeRepeatedly() {
    for (int i = 0; i < 30; ++i) {
        QThread::msleep(100);
        if (probeAnswers()) return true;
    }
    return false;
}

QString hexText(const std::vector<uint8_t> &bytes) {
    QString text;
    for (const uint8_t b : bytes) text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return text;
}

AdminResult fromAnswer(const QString &answer, const QString &cmd) {
    const bool ok = answer.startsWith(QLatin1String("OK"));
    return AdminResult{ok, ok ? 0 : 1, answer, cmd};
}

// Several privileged writes may run at once; each may wait seconds for a password.
QThreadPool &adminPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

void always(const QString &line) { qInfo().noquote() << line; }
void perCall(const QString &line) { qCDebug(lcSensorSmc).noquote() << line; }

QString bytesList(const std::vector<uint8_t> &bytes) {
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < bytes.size(); ++i) out += (i ? QStringLiteral(", ") : QString()) + QString::number(bytes[i]);
    return out + QLatin1Char(']');
}

bool isInteger(const QVariant &v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong || t == QMetaType::ULongLong;
}

// {index, <second>} from the arguments; absent when they are not such a map.
std::optional<std::pair<int64_t, int64_t>> indexAnd(const QVariant &arguments, const char *second) {
    QVariantMap m;
    if (arguments.typeId() == QMetaType::QVariantMap)
        m = arguments.toMap();
    else if (arguments.typeId() == QMetaType::QVariantHash)
        for (auto [k, v] : arguments.toHash().asKeyValueRange()) m.insert(k, v);
    else
        return std::nullopt;
    const QVariant index = m.value(QStringLiteral("index")), other = m.value(QLatin1String(second));
    if (!isInteger(index) || !isInteger(other)) return std::nullopt;
    return std::pair{index.toLongLong(), other.toLongLong()};
}

QFuture<QVariant> badArgs(const char *expected) {
    return async::failed<QVariant>(ChannelError(QStringLiteral("BAD_ARGS"), QString::fromLatin1(expected)));
}

std::string fanKey(int64_t index, const char *suffix) { return "F" + std::to_string(index) + suffix; }

// The SMC's keys hold one digit of fan index: a wider one would name another key.
bool writableIndex(int64_t index) { return index >= 0 && index <= 9; }

QFuture<QVariant> onWorker(std::function<AdminResult()> work) {
    auto promise = async::startedPromise<QVariant>();
    QFuture<QVariant> future = promise->future();
    adminPool().start([promise, work = std::move(work)] {
        const QVariant answer = work().toMap();
        // The reply is delivered on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [promise, answer] {
                promise->addResult(answer);
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return future;
}

} // namespace

QVariantMap AdminResult::toMap() const {
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("exitCode"), exitCode}, {QStringLiteral("output"), output},
            {QStringLiteral("cmd"), cmd}};
}

AdminResult setFanWithAdminDetailed(int64_t index, int64_t mode, std::optional<int64_t> rpm) {
    SMCService &smc = SMCService::shared();
    if (!smc.open()) return AdminResult{false, -1, QStringLiteral("SMC open failed"), {}};
    QString line = QStringLiteral("FANSET %1 %2").arg(index).arg(mode);
    if (mode == 1 && rpm) {
        const std::string key = fanKey(index, "Tg");
        const auto target = smc.readKey(key);
        const auto encoded = target ? SMCService::encodeNumber(target->first, *rpm) : std::nullopt;
        if (!encoded) return AdminResult{false, -2, QStringLiteral("Encode failed for ") + QString::fromStdString(key), {}};
        line += QLatin1Char(' ') + hexText(*encoded);
    }
    const QString cmd = QStringLiteral("daemon: ") + line;
    if (const auto answer = SensorPlugin::sendDaemonCommand(line + QLatin1Char('\n'))) return fromAnswer(*answer, cmd);
    const auto [started, error] = SensorPlugin::ensureDaemonRunning();
    if (!started) return AdminResult{false, -5, QStringLiteral("Daemon spawn failed: ") + error, cmd};
    if (const auto answer = SensorPlugin::sendDaemonCommand(line + QLatin1Char('\n'))) return fromAnswer(*answer, cmd);
    return AdminResult{false, -6, QStringLiteral("Daemon spawned but socket unreachable"), cmd};
}

std::pair<bool, QString> SensorPlugin::ensureDaemonRunning() {
    // A waiter probes again once the holder's start sequence ended.
    QMutexLocker lock(&daemonStartLock());
    if (probeAnswers()) return {true, QStringLiteral("already running")};
    const HelperPaths paths = helperPaths();
    if (paths.runner.isEmpty()) return {false, QStringLiteral("no executable path")};
    const uint32_t uid = ::getuid();
    const QString sock = daemonSocketPath();
    if (trySpawnDaemonViaHelper(paths.runner, sock, uid)) return {true, QStringLiteral("spawned via helper")};
    AuthHelper &auth = AuthHelper::shared();
    if (const auto [ok, error] = auth.acquireAuth(); !ok) return {false, QStringLiteral("auth failed: ") + error};
    const QString shell = shellQuoted(paths.runner) + QStringLiteral(" --smc-daemon ") + shellQuoted(sock) +
                          QStringLiteral(" %1 >/dev/null 2>&1 &").arg(uid);
    const auto [ok, output] = auth.executeWithPrivileges(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell});
    always(QStringLiteral("[SensorPlugin] spawn daemon ok=%1 out=%2").arg(ok ? "true" : "false", output));
    if (!ok) return {false, QStringLiteral("spawn failed: ") + output};
    if (probeRepeatedly()) return {true, QStringLiteral("spawned")};
    return {false, QStringLiteral("daemon started but not responding")};
}

bool SensorPlugin::trySpawnDaemonViaHelper(const QString &exec, const QString &sock, uint32_t uid) {
    const HelperPaths paths = helperPaths();
    const QFileInfo helper(paths.script);
    if (!helper.isFile() || !helper.isExecutable()) return false;
    if (runSimpleProcess(paths.sudo, {QStringLiteral("-n"), paths.script, QStringLiteral("version")}).first != 0) return false;
    runSimpleProcess(paths.sudo, {QStringLiteral("-n"), paths.script, QStringLiteral("fan-daemon"), exec, sock, QString::number(uid)});
    return probeRepeatedly();
}

std::pair<int, QString> SensorPlugin::runSimpleProcess(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(15000)) return {-1, process.errorString()};
    // The helper answers at once; a bound keeps a stuck sudo from holding the worker.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(2000);
        return {-1, QStringLiteral("timed out")};
    }
    const QByteArray out = process.readAll();
    const QString text = isValidUtf8(std::string_view(out.constData(), size_t(out.size()))) ? QString::fromUtf8(out) : QString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, text};
}

QString SensorPlugin::daemonSocketPath() {
    return helperPaths().socketFolder + QStringLiteral("/wrenfold-smc-%1.sock").arg(::getuid());
}

std::optional<QString> SensorPlugin::sendDaemonCommand(const QString &command) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = daemonSocketPath().toUtf8();
    if (size_t(path.size()) + 1 > 104) return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return std::nullopt;
    // /tmp is shared: another user may listen on the path first and fake an answer.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != daemonOwner()) return std::nullopt;
    const timeval bound{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    const QByteArray bytes = command.toUtf8();
    [[maybe_unused]] const ssize_t sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    char buffer[255];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    const size_t length = ::strnlen(buffer, size_t(n));
    return QString::fromUtf8(buffer, qsizetype(length)).trimmed();
}

void SensorPlugin::registerWith(PluginRegistry &) { install(); }

void SensorPlugin::install() {
    QMutexLocker lock(&state().lock);
    state().channel = std::make_unique<MethodChannel>(kChannel);
    state().channel->setMethodCallHandler(&SensorPlugin::handle);
}

void SensorPlugin::uninstall() {
    QMutexLocker lock(&state().lock);
    if (state().channel) state().channel->setMethodCallHandler({});
    state().channel.reset();
}

void SensorPlugin::setRoots(std::optional<SysRoots> r) {
    QMutexLocker lock(&state().lock);
    state().roots = std::move(r);
}

void SensorPlugin::setHelperPaths(std::optional<HelperPaths> paths) {
    QMutexLocker lock(&state().lock);
    state().helper = std::move(paths);
}

void SensorPlugin::setDaemonOwner(std::optional<uid_t> uid) {
    QMutexLocker lock(&state().lock);
    state().daemonOwner = uid;
}

void SensorPlugin::setAdminWriter(AdminWriter writer) {
    QMutexLocker lock(&state().lock);
    state().admin = std::move(writer);
}

QFuture<QVariant> SensorPlugin::handle(const MethodCall &call) {
    const QString &m = call.method;
    if (m == QLatin1String("ping")) return async::ready(QVariant(QStringLiteral("pong")));
    if (m == QLatin1String("getTemperatures")) return async::ready(QVariant(readTemperatures()));
    if (m == QLatin1String("getFans")) return async::ready(QVariant(readFansSMC()));
    const bool modeMethod = m == QLatin1String("setFanMode") || m == QLatin1String("setFanModeAdmin");
    const bool speedMethod = m == QLatin1String("setFanSpeed") || m == QLatin1String("setFanSpeedAdmin");
    if (!modeMethod && !speedMethod) return MethodChannel::notImplemented(m);
    const auto args = indexAnd(call.arguments, modeMethod ? "mode" : "rpm");
    if (!args) return badArgs(modeMethod ? "Expected {index, mode}" : "Expected {index, rpm}");
    const auto [index, value] = *args;
    if (m == QLatin1String("setFanMode")) return async::ready(QVariant(setFanMode(index, value)));
    if (m == QLatin1String("setFanSpeed")) return async::ready(QVariant(setFanSpeed(index, value)));
    AdminWriter writer;
    {
        QMutexLocker lock(&state().lock);
        writer = state().admin ? state().admin : AdminWriter(&setFanWithAdminDetailed);
    }
    if (modeMethod) return onWorker([writer, index, value] { return writer(index, value, std::nullopt); });
    return onWorker([writer, index, value] { return writer(index, 1, value); });
}

QVariantList SensorPlugin::readTemperatures() {
    QVariantList out;
    for (const QVariantMap &m : LinuxSystem::temperatures(roots())) out << m;
    return out;
}

int64_t SensorPlugin::wholeNumber(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(std::trunc(value));
}

std::string SensorPlugin::shortestDecimal(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

int64_t SensorPlugin::readSMCNumber(SMCService &smc, const std::string &key) {
    const auto value = smc.readKey(key);
    if (!value) return 0;
    const double number = smc.decodeNumber(value->first, value->second).value_or(0.0);
    perCall(QStringLiteral("[SensorPlugin]   ") + QString::fromStdString(key) +
            QStringLiteral(": type=") + QString::fromStdString(SMCService::typeString(value->first)) +
            QStringLiteral(" bytes=") + bytesList(value->second) + QStringLiteral(" → ") +
            QString::fromStdString(shortestDecimal(number)));
    return wholeNumber(number);
}

QVariantList SensorPlugin::readFansSMC() {
    perCall(QStringLiteral("[SensorPlugin] SMCParamStruct size = %1 bytes (must be 80)").arg(sizeof(SMCParamStruct)));
    SMCService &smc = SMCService::shared();
    if (!smc.open()) {
        perCall(QStringLiteral("[SensorPlugin] SMC open() FAILED — AppleSMC IOService not available"));
        return readFansViaIOHID();
    }
    perCall(QStringLiteral("[SensorPlugin] SMC connection opened OK"));
    const auto fnum = smc.readKey("FNum");
    if (!fnum) {
        perCall(QStringLiteral("[SensorPlugin] SMC readKey(FNum) returned nil — try IOHID fallback"));
        return readFansViaIOHID();
    }
    perCall(QStringLiteral("[SensorPlugin] FNum bytes=") + bytesList(fnum->second) + QStringLiteral(", type=0x") +
            QString::number(fnum->first, 16));
    const int count = fnum->second.empty() ? 0 : fnum->second[0];
    if (count == 0) {
        perCall(QStringLiteral("[SensorPlugin] FNum decoded to 0 — no fans reported by SMC. Try IOHID."));
        return readFansViaIOHID();
    }
    perCall(QStringLiteral("[SensorPlugin] SMC reports %1 fan(s)").arg(count));
    QVariantList fans;
    for (int i = 0; i < count; ++i) {
        const int64_t current = readSMCNumber(smc, fanKey(i, "Ac"));
        const int64_t minimum = readSMCNumber(smc, fanKey(i, "Mn"));
        const int64_t maximum = readSMCNumber(smc, fanKey(i, "Mx"));
        const int64_t target = readSMCNumber(smc, fanKey(i, "Tg"));
        const auto md = smc.readKey(fanKey(i, "Md"));
        const int mode = md && !md->second.empty() ? md->second[0] : 0;
        const QString fallback = QStringLiteral("Fan %1").arg(i + 1);
        QString name = fallback;
        if (const auto id = smc.readKey(fanKey(i, "ID")))
            if (const auto text = SMCService::decodeString(id->second)) name = QString::fromStdString(*text);
        perCall(QStringLiteral("[SensorPlugin] Fan %1: current=%2 min=%3 max=%4 target=%5 mode=%6 name=%7")
                    .arg(i)
                    .arg(current)
                    .arg(minimum)
                    .arg(maximum)
                    .arg(target)
                    .arg(mode)
                    .arg(name));
        if (current == 0 && maximum == 0) continue;
        QVariantMap fan{{QStringLiteral("index"), i},
                        {QStringLiteral("name"), name.trimmed().isEmpty() ? fallback : name},
                        {QStringLiteral("currentRpm"), qint64(current)},
                        {QStringLiteral("mode"), mode}};
        if (minimum >= 1) fan.insert(QStringLiteral("minRpm"), qint64(minimum));
        if (maximum >= 1) fan.insert(QStringLiteral("maxRpm"), qint64(maximum));
        if (target >= 1) fan.insert(QStringLiteral("targetRpm"), qint64(target));
        fans << fan;
    }
    return fans.isEmpty() ? readFansViaIOHID() : fans;
}

QVariantList SensorPlugin::readFansViaIOHID() {
    // The cooling devices of the thermal class stand in for the event system's fan services.
    const QStringList devices = LinuxSystem::fanCoolingDevices(roots());
    if (devices.isEmpty()) return {};
    always(QStringLiteral("[SensorPlugin] thermal class found %1 service(s) with type fan").arg(devices.size()));
    QVariantList out;
    for (int pos = 0; pos < devices.size(); ++pos) {
        const QString name = QStringLiteral("Fan %1").arg(pos + 1);
        always(QStringLiteral("[SensorPlugin] thermal class service: ") + name);
        out << QVariantMap{{QStringLiteral("index"), pos},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("currentRpm"), 0},
                           {QStringLiteral("mode"), 0}};
    }
    return out;
}

bool SensorPlugin::setFanMode(int64_t index, int64_t mode) {
    SMCService &smc = SMCService::shared();
    if (!writableIndex(index) || !smc.open()) return false;
    return smc.writeKey(fanKey(index, "Md"), {uint8_t(mode > 0 ? 1 : 0)});
}

bool SensorPlugin::setFanSpeed(int64_t index, int64_t rpm) {
    SMCService &smc = SMCService::shared();
    if (!writableIndex(index) || !smc.open()) return false;
    smc.writeKey(fanKey(index, "Md"), {1});
    const auto target = smc.readKey(fanKey(index, "Tg"));
    if (!target) return false;
    const auto encoded = SMCService::encodeNumber(target->first, rpm);
    if (!encoded) {
        always(QStringLiteral("[SensorPlugin] setFanSpeed: cannot encode for type ") +
               QString::fromStdString(SMCService::typeString(target->first)));
        return false;
    }
    const bool ok = smc.writeKey(fanKey(index, "Tg"), *encoded);
    always(QStringLiteral("[SensorPlugin] setFanSpeed F%1=%2 → %3").arg(index).arg(rpm).arg(ok ? "OK" : "FAIL"));
    return ok;
}
