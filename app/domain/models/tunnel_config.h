#pragma once
// One saved reverse tunnel: a local service published on a port of the user's SSH server.
// Stored as one JSON object per tunnel under "tunnels_v1" (TunnelProvider); only the tunnel
// tool reads it.
#include <QString>

#include "core/utils/json.h"

class TunnelConfig {
public:
    // id "tun_" + microseconds since the epoch + "_" + a random integer from 0 to 99998; the
    // label is "Tunnel Baru" (a record read without a label gets "Tunnel").
    static TunnelConfig create();
    // `id` must be a text; absent or null keys take their defaults; a present value of the
    // wrong JSON type throws AppException ("type error: ...").
    static TunnelConfig fromJson(const Json &j);
    // Keys in field order; ports as numbers, the flags as booleans.
    Json toJson() const;
    TunnelConfig copy() const { return *this; }

    // The server needs "GatewayPorts yes" (or clientspecified) to bind anything but loopback.
    bool needsGatewayPorts() const;

    QString id;
    QString label = QStringLiteral("Tunnel");
    QString sshProfileId;
    QString localHost = QStringLiteral("127.0.0.1");
    int localPort = 8000;
    QString remoteBind = QStringLiteral("127.0.0.1");
    int remotePort = 9000;
    QString publicUrl;
    bool inspect = true;
    bool autoStart = false; // kept through edits; nothing acts on it
};
