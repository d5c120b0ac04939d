#include "domain/models/tunnel_config.h"

#include <QRandomGenerator>
#include <chrono>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

TunnelConfig TunnelConfig::create() {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    TunnelConfig c;
    c.id = QStringLiteral("tun_") + QString::number(micros) + QLatin1Char('_') +
           QString::number(QRandomGenerator::global()->bounded(99999));
    c.label = QStringLiteral("Tunnel Baru");
    return c;
}

TunnelConfig TunnelConfig::fromJson(const Json &j) {
    using namespace json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a tunnel is not a map"));
    TunnelConfig c;
    c.id = requiredText(j, "id");
    c.label = optionalText(j, "label").value_or(QStringLiteral("Tunnel"));
    c.sshProfileId = optionalText(j, "sshProfileId").value_or(QString());
    c.localHost = optionalText(j, "localHost").value_or(QStringLiteral("127.0.0.1"));
    c.localPort = optionalInt(j, "localPort").value_or(8000);
    c.remoteBind = optionalText(j, "remoteBind").value_or(QStringLiteral("127.0.0.1"));
    c.remotePort = optionalInt(j, "remotePort").value_or(9000);
    c.publicUrl = optionalText(j, "publicUrl").value_or(QString());
    c.inspect = boolOr(j, "inspect", true);
    c.autoStart = boolOr(j, "autoStart", false);
    return c;
}

Json TunnelConfig::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["label"] = label;
    j["sshProfileId"] = sshProfileId;
    j["localHost"] = localHost;
    j["localPort"] = localPort;
    j["remoteBind"] = remoteBind;
    j["remotePort"] = remotePort;
    j["publicUrl"] = publicUrl;
    j["inspect"] = inspect;
    j["autoStart"] = autoStart;
    return j;
}

bool TunnelConfig::needsGatewayPorts() const {
    return remoteBind != QLatin1String("127.0.0.1") && remoteBind != QLatin1String("localhost");
}
