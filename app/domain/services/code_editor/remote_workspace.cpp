#include "domain/services/code_editor/remote_workspace.h"

#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_connector.h"

namespace RemoteWorkspace {

namespace {

struct StepLink {
    std::shared_ptr<SshClient> client;
    std::shared_ptr<SftpSession> sftp;
};

QFuture<void> closeAll(const std::shared_ptr<StepLink> &link) {
    QFuture<void> channel = link->sftp ? async::ended(link->sftp->close()) : async::ready();
    return channel.then([link] { return link->client ? async::ended(link->client->close()) : async::ready(); }).unwrap();
}

// The job's outcome, delivered once the channel and the client are closed.
template <typename T> void deliver(QPromise<T> &promise, QFuture<T> work) {
    try {
        work.waitForFinished(); // rethrows the job's failure
        if constexpr (!std::is_void_v<T>) {
            if (work.resultCount() == 0) throw AppException(QStringLiteral("The remote step was cancelled"));
            promise.addResult(work.result());
        } else if (work.isCanceled()) {
            throw AppException(QStringLiteral("The remote step was cancelled"));
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

template <typename T>
QFuture<T> withSftp(const Connect &connect, const ConnectionProfile &profile, std::function<QFuture<T>(SftpSession &)> job) {
    auto link = std::make_shared<StepLink>();
    QFuture<std::shared_ptr<SshClient>> connected;
    try {
        connected = connect ? connect(profile) : SshConnector::connectFromProfile(profile);
    } catch (const QException &e) {
        return async::failed<T>(e);
    }
    QFuture<T> work = connected
                          .then([link](std::shared_ptr<SshClient> client) {
                              link->client = client;
                              return client->openSftp();
                          })
                          .unwrap()
                          .then([link, job](std::shared_ptr<SftpSession> sftp) {
                              link->sftp = sftp;
                              return job(*sftp);
                          })
                          .unwrap();
    auto promise = async::startedPromise<T>();
    async::ended(work).then([link, work, promise] { closeAll(link).then([work, promise] { deliver(*promise, work); }); });
    return promise->future();
}

bool listable(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QChar(0));
}

} // namespace

QList<RemoteEntry> entriesOf(const QString &folder, const QList<SftpEntry> &listing) {
    QList<RemoteEntry> out;
    out.reserve(listing.size());
    for (const SftpEntry &e : listing) {
        if (!listable(e.name)) continue;
        QString path = folder + QLatin1Char('/') + e.name;
        while (path.contains(QLatin1String("//"))) path.replace(QLatin1String("//"), QLatin1String("/"));
        out.append({e.name, path, e.isDirectory()});
    }
    std::sort(out.begin(), out.end(), [](const RemoteEntry &a, const RemoteEntry &b) {
        if (a.isDir != b.isDir) return a.isDir;
        return a.name < b.name;
    });
    return out;
}

QFuture<QList<RemoteEntry>> listFolder(const Connect &connect, const ConnectionProfile &profile, const QString &folder) {
    return withSftp<QList<RemoteEntry>>(connect, profile, [folder](SftpSession &sftp) {
        return sftp.list(folder).then([folder](const QList<SftpEntry> &listing) { return entriesOf(folder, listing); });
    });
}

QFuture<QString> readText(const Connect &connect, const ConnectionProfile &profile, const QString &path) {
    return withSftp<QString>(connect, profile, [path](SftpSession &sftp) {
        return sftp.readFile(path).then([](const QByteArray &bytes) { return QString::fromUtf8(bytes); });
    });
}

QFuture<void> writeText(const Connect &connect, const ConnectionProfile &profile, const QString &path, const QString &text) {
    return withSftp<void>(connect, profile, [path, bytes = text.toUtf8()](SftpSession &sftp) {
        return sftp.writeFile(path, bytes, Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenTruncate);
    });
}

} // namespace RemoteWorkspace
