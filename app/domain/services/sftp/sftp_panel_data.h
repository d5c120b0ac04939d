#pragma once
// One open remote connection of a file manager panel: SFTP over an SshClient, or plain FTP
// through FtpClient, and the folder the panel shows.
//
//   SftpPanelData::connect(profile).then(this, [](std::shared_ptr<SftpPanelData> d) { ... });
//   SftpPanelDataOps::listdir(*d, "/srv")
//
// Endpoint: "SFTP", "FTP" and "SSH Only" use the profile's own host, port, user and password;
// any other engine (a database reached over SSH) sshHost (else host), sshPort, sshUsername
// (else username), sshPassword (else password). A leading "ftp://", "sftp://", "http://" or
// "https://" (any case) is taken off the host once.
// SFTP: keys only when useSshKey (read by SshKeyResolver on the client's worker before any
// traffic), every password request answered with the endpoint's password (also empty), 15 s
// for connect and handshake, the host key checked as for every SSH connection, then the SFTP
// channel. FTP: plain, passive, connect and login within 15 s.
//
// The record owns its clients; dispose() starts closing them without waiting. Operations
// answer on the client's worker thread: continue with .then(context, f) so a panel that has
// gone sees nothing.
#include <QFuture>
#include <QList>
#include <QString>
#include <memory>

#include "domain/models/connection_profile.h"
#include "domain/services/sftp/ftp_client.h"
#include "domain/services/ssh/sftp_packet.h"
#include "domain/services/ssh/ssh_connect_params.h"

class SshClient;
class SftpSession;

struct SftpPanelLimits {
    int connectTimeoutMs = 15000;
    int commandTimeoutMs = 30000; // FTP commands; SFTP requests keep the client's own limit
};

class SftpPanelData {
public:
    struct Endpoint {
        QString host;
        int port = 0;
        QString username;
        QString password;
    };

    ConnectionProfile profile;
    std::shared_ptr<SshClient> ssh;
    std::shared_ptr<SftpSession> sftp;
    std::shared_ptr<FtpClient> ftp;
    bool disposed = false;
    QString currentPath = QStringLiteral("/");

    explicit SftpPanelData(ConnectionProfile p) : profile(std::move(p)) {}
    ~SftpPanelData();

    // The profile's alias, or its host when the alias is empty.
    QString alias() const;
    bool isFtp() const { return ftp != nullptr; }
    // Closes the SFTP channel, then the FTP connection, then the SSH client; does not wait.
    void dispose();
    // The SSH connection went (the server dropped it, the network failed); not after dispose().
    bool isLost() const;
    // Connects again to the same profile and puts the new client and SFTP channel in place of
    // the lost ones, on `context`'s thread (every holder of this record then uses them). Fails
    // as connect() does; nothing for FTP.
    static QFuture<void> reconnect(std::shared_ptr<SftpPanelData> data, QObject *context, SftpPanelLimits limits = {});

    static QFuture<std::shared_ptr<SftpPanelData>> connect(const ConnectionProfile &profile, SftpPanelLimits limits = {});

    static Endpoint endpointOf(const ConnectionProfile &profile);
    static SshConnectParams sshParamsFor(const ConnectionProfile &profile, const SftpPanelLimits &limits = {});
    static FtpClientParams ftpParamsFor(const ConnectionProfile &profile, const SftpPanelLimits &limits = {});
};

namespace SftpPanelDataOps {
// An FTP entry as a listing entry: name for both names, size (0 when none), mode 0x4000 for a
// folder and 0x8000 for everything else, time (0 when none).
SftpEntry entryFromFtp(const FtpListEntry &e);

QFuture<QList<SftpEntry>> listdir(const SftpPanelData &d, const QString &path);
QFuture<void> rename(const SftpPanelData &d, const QString &oldPath, const QString &newPath);
QFuture<void> remove(const SftpPanelData &d, const QString &path);
// SFTP: the server refuses a folder that is not empty; FTP: the folder and all it holds.
QFuture<void> rmdir(const SftpPanelData &d, const QString &path);
QFuture<void> mkdir(const SftpPanelData &d, const QString &path);
// An empty file, refused when the name exists (exclusive create). Over SFTP only.
QFuture<void> createEmptyFile(const SftpPanelData &d, const QString &path);
} // namespace SftpPanelDataOps
