#pragma once
// A plain FTP client (no TLS, passive data connections) on libcurl, for one file manager panel.
//
// One easy handle per client, so the control connection of the login is reused by every
// command; the handle is not safe for two threads, so every operation runs in submission
// order on the client's own SerialWorker and answers with a future finished there.
//
// Limits: connect and login within connectTimeoutMs (15 s). After that, a command whose
// server sends nothing for commandTimeoutMs (30 s) fails with a time-out: the wait for a
// control reply is bounded by curl's server response time-out and a listing's data by its
// low-speed limit. A dropped control connection is opened and logged in again by curl.
//
// Failures are AppException. A refusal carries the server's last reply, e.g.
// "FTP DELE /a gagal: 550 Delete operation failed."; no text carries the password.
#include <QFuture>
#include <QList>
#include <QString>
#include <memory>

#include "domain/services/sftp/ftp_listing.h"

class SerialWorker;

struct FtpClientParams {
    QString host;
    int port = 21;
    QString username;
    QString password;
    int connectTimeoutMs = 15000;
    int commandTimeoutMs = 30000;
};

class FtpClient {
public:
    explicit FtpClient(FtpClientParams params);
    ~FtpClient(); // lets queued commands finish on the worker, then frees the handle
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Connects and logs in. Time-out: "Waktu habis: FTP server tidak menjawab dalam 15 detik."
    // Any other failure to get in: "Gagal terhubung ke FTP server." with curl's reason.
    QFuture<void> connect();
    // CWD path, then LIST; every readable line, "." and ".." included.
    QFuture<QList<FtpListEntry>> list(const QString &path);
    QFuture<void> rename(const QString &oldPath, const QString &newPath); // RNFR, RNTO
    QFuture<void> remove(const QString &path);                            // DELE
    QFuture<void> mkdir(const QString &path);                             // MKD
    QFuture<void> rmdir(const QString &path);                             // RMD (an empty folder)
    // The folder with everything in it: files and sub-folders first, then RMD; the working
    // folder of the connection is the one it was before.
    QFuture<void> removeTree(const QString &path);
    // Sends QUIT; later operations fail.
    QFuture<void> disconnect();

    const FtpClientParams &params() const { return m_params; }

    struct State;

private:
    FtpClientParams m_params;
    std::shared_ptr<State> m_state;
    std::shared_ptr<SerialWorker> m_worker;
};
