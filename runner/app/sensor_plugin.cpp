#include "sensor_plugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "core/utils/async.h"
#include "plugin_registry.h"
#include "services/system/fan_admin_writer.h"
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
};

PluginState &state() {
    static PluginState s;
    return s;
}

SysRoots roots() {
    QMutexLocker lock(&state().lock);
    return state().roots.value_or(SystemMonitorService::defaultRoots());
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
    // Until the privileged helper and its daemon start are built, the fixed pkexec writer of
    // the hwmon fan files answers, so today's administrator fan write keeps working.
    const FanAdminWriter writer(roots().sys + QStringLiteral("/class/hwmon"));
    const int i = int(std::clamp<int64_t>(index, -1, 1 << 20));
    const AdminWriteResult r = rpm ? writer.setSpeed(i, int(std::clamp<int64_t>(*rpm, -1, 1 << 20)))
                                   : writer.setMode(i, mode > 0 ? 1 : 0);
    return AdminResult{r.ok, r.exitCode, r.output, r.cmd};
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
