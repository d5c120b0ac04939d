#include "domain/services/sftp/sftp_panel_data.h"

#include <algorithm>
#include <functional>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/db/database_service.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_login.h"

SftpPanelData::~SftpPanelData() = default;

QString SftpPanelData::alias() const { return profile.alias.isEmpty() ? profile.host : profile.alias; }

bool SftpPanelData::isLost() const { return !disposed && ssh && !ssh->isConnected(); }

QFuture<void> SftpPanelData::reconnect(std::shared_ptr<SftpPanelData> data, QObject *context, SftpPanelLimits limits) {
    if (!data || !data->ssh || data->disposed) return async::ready();
    return connect(data->profile, limits).then(context, [data](std::shared_ptr<SftpPanelData> next) {
        if (data->disposed) {
            next->dispose();
            return;
        }
        if (data->sftp) (void)data->sftp->close();
        if (data->ssh) (void)data->ssh->close();
        data->ssh = std::exchange(next->ssh, nullptr);
        data->sftp = std::exchange(next->sftp, nullptr);
    });
}

void SftpPanelData::dispose() {
    disposed = true;
    if (sftp) (void)sftp->close();
    if (ftp) (void)ftp->disconnect();
    if (ssh) (void)ssh->close();
}

SftpPanelData::Endpoint SftpPanelData::endpointOf(const ConnectionProfile &p) {
    Endpoint e;
    if (p.engine == EngineNames::sftp || p.engine == EngineNames::ftp || p.engine == EngineNames::sshOnly) {
        e = {p.host, p.port, p.username, p.password};
    } else {
        e = {p.sshHost.value_or(p.host), p.sshPort, p.sshUsername.value_or(p.username), p.sshPassword.value_or(p.password)};
    }
    e.host = DatabaseService::stripScheme(e.host);
    return e;
}

SshConnectParams SftpPanelData::sshParamsFor(const ConnectionProfile &profile, const SftpPanelLimits &limits) {
    const Endpoint e = endpointOf(profile);
    SshConnectParams p = SshLogin::record({e.host, e.port, e.username, e.password}, profile, SshPasswordUse::always,
                                          SshKeyLoading::beforeConnect);
    p.connectTimeoutSeconds = std::max(1, limits.connectTimeoutMs / 1000);
    return p;
}

FtpClientParams SftpPanelData::ftpParamsFor(const ConnectionProfile &profile, const SftpPanelLimits &limits) {
    const Endpoint e = endpointOf(profile);
    FtpClientParams p;
    p.host = e.host;
    p.port = e.port;
    p.username = e.username;
    p.password = e.password;
    p.connectTimeoutMs = limits.connectTimeoutMs;
    p.commandTimeoutMs = limits.commandTimeoutMs;
    return p;
}

QFuture<std::shared_ptr<SftpPanelData>> SftpPanelData::connect(const ConnectionProfile &profile, SftpPanelLimits limits) {
    auto data = std::make_shared<SftpPanelData>(profile);
    if (profile.engine == EngineNames::ftp) {
        data->ftp = std::make_shared<FtpClient>(ftpParamsFor(profile, limits));
        return data->ftp->connect().then([data] { return data; });
    }
    return SshClient::connectTo(sshParamsFor(profile, limits))
        .then([data](std::shared_ptr<SshClient> client) {
            data->ssh = client;
            return client->openSftp();
        })
        .unwrap()
        .then([data](std::shared_ptr<SftpSession> session) {
            data->sftp = std::move(session);
            return data;
        });
}

namespace {

SftpSession &sftpOf(const SftpPanelData &d) {
    if (!d.sftp) throw AppException(QStringLiteral("Panel ini tidak punya kanal SFTP."));
    return *d.sftp;
}

template <typename T> QFuture<T> guarded(const std::function<QFuture<T>()> &f) {
    try {
        return f();
    } catch (const AppException &e) {
        return async::failed<T>(e);
    }
}

} // namespace

namespace SftpPanelDataOps {

SftpEntry entryFromFtp(const FtpListEntry &e) {
    SftpEntry out;
    out.name = e.name;
    out.longName = e.name;
    out.attrs.size = e.size.value_or(0);
    out.attrs.permissions = e.type == FtpListEntry::Type::folder ? 0x4000u : 0x8000u;
    out.attrs.mtime = quint32(std::max<qint64>(0, e.mtime.value_or(0)));
    return out;
}

QFuture<QList<SftpEntry>> listdir(const SftpPanelData &d, const QString &path) {
    if (d.ftp) {
        return d.ftp->list(path).then([](const QList<FtpListEntry> &entries) {
            QList<SftpEntry> out;
            out.reserve(entries.size());
            for (const FtpListEntry &e : entries) out.append(entryFromFtp(e));
            return out;
        });
    }
    return guarded<QList<SftpEntry>>([&] { return sftpOf(d).list(path); });
}

QFuture<void> rename(const SftpPanelData &d, const QString &oldPath, const QString &newPath) {
    if (d.ftp) return d.ftp->rename(oldPath, newPath);
    return guarded<void>([&] { return sftpOf(d).rename(oldPath, newPath); });
}

QFuture<void> remove(const SftpPanelData &d, const QString &path) {
    if (d.ftp) return d.ftp->remove(path);
    return guarded<void>([&] { return sftpOf(d).remove(path); });
}

QFuture<void> rmdir(const SftpPanelData &d, const QString &path) {
    if (d.ftp) return d.ftp->removeTree(path);
    return guarded<void>([&] { return sftpOf(d).rmdir(path); });
}

QFuture<void> mkdir(const SftpPanelData &d, const QString &path) {
    if (d.ftp) return d.ftp->mkdir(path);
    return guarded<void>([&] { return sftpOf(d).mkdir(path); });
}

QFuture<void> createEmptyFile(const SftpPanelData &d, const QString &path) {
    return guarded<void>([&] {
        std::shared_ptr<SftpSession> s = d.sftp;
        (void)sftpOf(d);
        return s->open(path, Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenExclusive)
            .then([s](const SftpHandle &h) { return s->close(h); })
            .unwrap();
    });
}

} // namespace SftpPanelDataOps
