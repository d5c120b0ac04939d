#include "presentation/screens/sftp_manager/sftp_transfers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTimer>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/sftp/sftp_transfer.h"
#include "domain/services/ssh/sftp_session.h"
#include "platform/app_paths.h"

namespace {

QString baseName(const QString &path) {
    const QString p = path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
    return p.section(QLatin1Char('/'), -1);
}

template <typename T = void> QFuture<T> failedWith(std::exception_ptr e) {
    QPromise<T> p;
    p.start();
    p.setException(e);
    p.finish();
    return p.future();
}

// Runs f now; a throw becomes a failed future.
QFuture<void> guarded(const std::function<QFuture<void>()> &f) {
    try {
        return f();
    } catch (...) {
        return failedWith(std::current_exception());
    }
}

// A file the user kept when asked about replacing it (Skip or Cancel); the text is its queue line.
class ReplaceDeclined : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    ReplaceDeclined *clone() const override { return new ReplaceDeclined(*this); }
};

QString sameFolderText(const QString &path) {
    return QStringLiteral("Folder tidak bisa ditempel ke dalam dirinya sendiri: %1").arg(path);
}

struct Run {
    QObject *context = nullptr;
    int count = 0;
    std::function<QFuture<void>(int)> step;
    bool stop = false;
    int next = 0;
    std::shared_ptr<QPromise<void>> done;
};

void runNext(const std::shared_ptr<Run> &r) {
    if (r->next >= r->count) {
        r->done->finish();
        return;
    }
    const int i = r->next++;
    QFuture<void> f = guarded([&] { return r->step(i); });
    async::ended(f).then(r->context, [r, f] {
        try {
            async::take(QFuture<void>(f));
        } catch (...) {
            if (r->stop) {
                r->done->setException(std::current_exception());
                r->done->finish();
                return;
            }
        }
        runNext(r);
    });
}

} // namespace

QFuture<void> runInOrder(QObject *context, int count, std::function<QFuture<void>(int)> step, bool stopOnFailure) {
    auto r = std::make_shared<Run>();
    r->context = context;
    r->count = count;
    r->step = std::move(step);
    r->stop = stopOnFailure;
    r->done = async::startedPromise<void>();
    QFuture<void> result = r->done->future();
    runNext(r);
    return result;
}

SftpTransfers::SftpTransfers(std::function<void()> onChanged, QObject *parent) : QObject(parent), m_onChanged(std::move(onChanged)) {}

void SftpTransfers::changed() {
    if (m_onChanged) m_onChanged();
}

QString SftpTransfers::errorText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const AppException &a) {
        return a.message();
    } catch (const std::exception &s) {
        return QString::fromUtf8(s.what());
    } catch (...) {
        return QStringLiteral("Gagal");
    }
}

QString SftpTransfers::labelOf(const std::shared_ptr<SftpPanelData> &data) { return data ? data->alias() : kLocal; }

std::optional<QString> SftpTransfers::pasteIntoItself(const SftpPanelData *source, const ClipEntry &entry, const SftpPanelData *target,
                                                      const QString &folder) {
    if (!entry.isDir || !source || !target) return std::nullopt;
    const auto a = SftpPanelData::endpointOf(source->profile), b = SftpPanelData::endpointOf(target->profile);
    const bool sameServer = source == target || (a.host == b.host && a.port == b.port && a.username == b.username &&
                                                 source->isFtp() == target->isFtp());
    if (sameServer && SftpTransfer::isSameOrInside(entry.path, folder)) return sameFolderText(entry.path);
    return std::nullopt;
}

std::shared_ptr<TransferItem> SftpTransfers::begin(const QString &name, TransferDirection direction, const QString &from,
                                                   const QString &to, std::function<QFuture<void>()> retry) {
    auto item = std::make_shared<TransferItem>();
    item->name = name;
    item->direction = direction;
    item->from = from;
    item->to = to;
    item->retry = std::move(retry);
    m_items.prepend(item);
    changed();
    return item;
}

void SftpTransfers::end(const std::shared_ptr<TransferItem> &item, const QFuture<void> &outcome) {
    try {
        async::take(QFuture<void>(outcome));
        item->status = TransferStatus::done;
    } catch (...) {
        item->status = TransferStatus::error;
        item->error = errorText(std::current_exception());
    }
    // "Replace all" and "Cancel" end with their run: once nothing has run for a moment (the
    // next file of a folder starts within the same turns of the loop).
    if (m_untilIdle)
        QTimer::singleShot(500, this, [this] {
            const bool running = std::any_of(m_items.begin(), m_items.end(),
                                              [](const auto &i) { return i->status == TransferStatus::inProgress; });
            if (!running) m_untilIdle.reset();
        });
    changed();
}

QFuture<void> SftpTransfers::tracked(const std::shared_ptr<TransferItem> &item, QFuture<void> work) {
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    async::ended(work).then(this, [this, item, work, done] {
        end(item, work);
        async::settle(*done, work);
    });
    return result;
}

// ---- the queue ----

void SftpTransfers::watchConnection(const std::shared_ptr<SftpPanelData> &data) {
    m_connections.removeIf([](const std::weak_ptr<SftpPanelData> &w) { return w.expired(); });
    if (data) m_connections.append(data);
}

QFuture<void> SftpTransfers::reconnectLost() {
    QList<QFuture<void>> pending;
    for (const auto &w : std::as_const(m_connections))
        if (auto data = w.lock(); data && data->isLost()) pending << async::ended(SftpPanelData::reconnect(data, this));
    if (pending.isEmpty()) return async::ready();
    return QtFuture::whenAll(pending.begin(), pending.end()).then([](const QList<QFuture<void>> &) {});
}

QFuture<void> SftpTransfers::retry(const std::shared_ptr<TransferItem> &entry) {
    const std::shared_ptr<TransferItem> item = entry; // entry may be the list's own, which goes next
    if (!item || !item->retry) return async::ready();
    m_items.removeAll(item);
    changed();
    // A dropped connection first: the transfer runs again on a live one (a failed reconnect
    // lets the retry fail with its own record).
    QFuture<void> rerun = async::ended(reconnectLost()).then(this, [item] { return guarded(item->retry); }).unwrap();
    return async::ended(rerun).then(this, [rerun, name = item->name] {
        try {
            async::take(QFuture<void>(rerun));
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Retry transfer \"%1\" gagal: %2").arg(name, errorText(std::current_exception()));
        }
    });
}

QFuture<void> SftpTransfers::retryAll() {
    TransferList failed;
    for (const auto &item : m_items)
        if (item->retryable()) failed.append(item);
    if (failed.isEmpty()) return async::ready();
    for (const auto &item : failed) m_items.removeAll(item);
    changed();
    auto again = [this, failed] {
        return runInOrder(
            this, int(failed.size()),
            [failed](int i) {
                const auto item = failed.at(i);
                QFuture<void> rerun = guarded(item->retry);
                return async::ended(rerun).then([rerun, name = item->name] {
                    try {
                        async::take(QFuture<void>(rerun));
                    } catch (...) {
                        qDebug().noquote() << QStringLiteral("Retry \"%1\" gagal: %2").arg(name, errorText(std::current_exception()));
                    }
                });
            },
            false);
    };
    // Lost connections first, as for one retry.
    return async::ended(reconnectLost()).then(this, again).unwrap();
}

void SftpTransfers::clearEnded() {
    m_items.removeIf([](const std::shared_ptr<TransferItem> &i) { return i->status != TransferStatus::inProgress; });
    changed();
}

// ---- uploads ----

QFuture<void> SftpTransfers::uploadLocalPaths(std::shared_ptr<SftpPanelData> target, const QStringList &paths, const QString &folder) {
    return runInOrder(
        this, int(paths.size()),
        [this, target, paths, folder](int i) -> QFuture<void> {
            const QFileInfo info(paths.at(i)); // follows links
            if (info.isDir()) return uploadLocalDir(target, info.absoluteFilePath(), folder);
            if (info.isFile()) return uploadLocalFile(target, info.absoluteFilePath(), folder);
            return async::ready(); // missing, broken link, socket, device
        },
        false);
}

QFuture<void> SftpTransfers::uploadLocalFile(std::shared_ptr<SftpPanelData> target, const QString &file, const QString &folder,
                                             bool withRetry) {
    const QString name = baseName(file);
    std::function<QFuture<void>()> again;
    if (withRetry) again = [this, target, file, folder] { return uploadLocalFile(target, file, folder); };
    auto item = begin(name, TransferDirection::upload, kLocal, labelOf(target), again);
    return tracked(item, guarded([&] {
                       if (target->isFtp()) return async::failed(SftpTransfer::ftpNotSupported());
                       const QString remote = SftpTransfer::remoteChild(folder, name);
                       return unlessDeclined(replaceDecision(serverHas(target, remote), name),
                                             [target, file, remote] { return SftpTransfer::upload(target->sftp, file, remote); });
                   }));
}

QFuture<bool> SftpTransfers::serverHas(const std::shared_ptr<SftpPanelData> &target, const QString &remote) const {
    if (!m_askReplace || !target->sftp) return async::ready(false);
    auto stat = target->sftp->stat(remote);
    return async::ended(stat).then([stat] {
        try {
            (void)async::take(QFuture<SftpAttributes>(stat));
            return true;
        } catch (...) {
            return false;
        }
    });
}

QFuture<void> SftpTransfers::unlessDeclined(QFuture<ReplaceAnswer> answer, std::function<QFuture<void>()> work) {
    return answer
        .then(this,
              [work = std::move(work)](ReplaceAnswer a) {
                  if (a == ReplaceAnswer::skip) throw ReplaceDeclined(tr_("sftp_replace_skipped"));
                  if (a == ReplaceAnswer::cancel) throw ReplaceDeclined(tr_("sftp_replace_cancelled"));
                  return work();
              })
        .unwrap();
}

QFuture<ReplaceAnswer> SftpTransfers::replaceDecision(QFuture<bool> exists, const QString &name) {
    if (!m_askReplace) return async::ready(ReplaceAnswer::replace);
    if (m_untilIdle == ReplaceAnswer::cancel) return async::ready(ReplaceAnswer::cancel); // the rest of a cancelled run
    return async::ended(exists)
        .then(this,
              [this, exists, name]() -> QFuture<ReplaceAnswer> {
                  bool there = false;
                  try {
                      there = async::take(QFuture<bool>(exists));
                  } catch (...) {
                  }
                  if (!there) return async::ready(ReplaceAnswer::replace); // nothing there to lose
                  if (m_untilIdle) return async::ready(*m_untilIdle == ReplaceAnswer::cancel ? ReplaceAnswer::cancel : ReplaceAnswer::replace);
                  return m_askReplace(name).then(this, [this](ReplaceAnswer answer) {
                      if (answer == ReplaceAnswer::replaceAll || answer == ReplaceAnswer::cancel) m_untilIdle = answer;
                      return answer == ReplaceAnswer::replaceAll ? ReplaceAnswer::replace : answer;
                  });
              })
        .unwrap();
}

QFuture<void> SftpTransfers::uploadLocalDir(std::shared_ptr<SftpPanelData> target, const QString &dir, const QString &parent) {
    return uploadDirWalk(std::move(target), dir, parent, std::make_shared<QSet<QString>>(), QFileInfo(dir).canonicalFilePath());
}

QFuture<void> SftpTransfers::uploadDirWalk(std::shared_ptr<SftpPanelData> target, const QString &dir, const QString &parent,
                                           std::shared_ptr<QSet<QString>> visited, const QString &root) {
    const QString name = baseName(dir);
    QString remote;
    try {
        remote = SftpTransfer::remoteChild(parent, name);
    } catch (...) {
        auto item = begin(name + QLatin1Char('/'), TransferDirection::upload, kLocal, labelOf(target), nullptr);
        return tracked(item, failedWith(std::current_exception()));
    }
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    // A failing mkdir is ignored: the folder may exist; writes into a missing one fail in their records.
    async::ended(SftpPanelDataOps::mkdir(*target, remote)).then(this, [this, target, dir, parent, remote, name, visited, root, done] {
        auto item = begin(name + QLatin1Char('/'), TransferDirection::upload, kLocal, labelOf(target),
                          [this, target, dir, parent] { return uploadLocalDir(target, dir, parent); });
        const QString real = QFileInfo(dir).canonicalFilePath();
        QDir d(dir);
        if (!d.exists() || !d.isReadable()) {
            QFuture<void> f = async::failed(QStringLiteral("Gagal membaca folder %1").arg(dir));
            end(item, f);
            done->finish();
            return;
        }
        // A link back into a folder of this walk is not entered again.
        if (!real.isEmpty()) visited->insert(real);
        const QFileInfoList children = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::NoSort);
        auto walk = runInOrder(
            this, int(children.size()),
            [this, target, remote, children, visited, root](int i) -> QFuture<void> {
                const QFileInfo &c = children.at(i);
                if (c.isDir()) {
                    const QString canonical = c.canonicalFilePath();
                    // The real folder is uploaded under its own name wherever the walk meets it; a
                    // link to it (or back up the tree) would only upload it again, or for ever.
                    if (c.isSymLink() && (visited->contains(canonical) || SftpTransfer::isSameOrInside(root, canonical))) {
                        skipped(c.fileName(), TransferDirection::upload, c.absoluteFilePath(), tr_("sftp_skipped_linked_folder"));
                        return async::ready();
                    }
                    if (visited->contains(canonical)) return async::ready();
                    return uploadDirWalk(target, c.absoluteFilePath(), remote, visited, root);
                }
                if (c.isFile()) return uploadLocalFile(target, c.absoluteFilePath(), remote, false);
                return async::ready();
            },
            false);
        async::ended(walk).then(this, [this, item, done] {
            end(item, async::ready());
            done->finish();
        });
    });
    return result;
}

// ---- between servers ----

QFuture<void> SftpTransfers::copyFromPanel(std::shared_ptr<SftpPanelData> source, const QString &sourcePath,
                                           std::shared_ptr<SftpPanelData> target, const QString &folder) {
    const QString name = baseName(sourcePath);
    auto item = begin(name, TransferDirection::upload, labelOf(source), labelOf(target),
                      [this, source, sourcePath, target, folder] { return copyFromPanel(source, sourcePath, target, folder); });
    return tracked(item, guarded([&] {
                       if (source->isFtp() || target->isFtp()) return async::failed(SftpTransfer::ftpNotSupported());
                       return SftpTransfer::copy(source->sftp, sourcePath, target->sftp, SftpTransfer::remoteChild(folder, name));
                   }));
}

QFuture<void> SftpTransfers::copyRemoteTree(std::shared_ptr<SftpPanelData> source, const ClipEntry &entry,
                                            std::shared_ptr<SftpPanelData> target, const QString &folder) {
    if (auto refused = pasteIntoItself(source.get(), entry, target.get(), folder)) return async::failed(*refused);
    if (!entry.isDir) {
        // A file's failure stays in its record; the paste goes on with the next entry.
        auto item = begin(entry.name, TransferDirection::upload, labelOf(source), labelOf(target), nullptr);
        return async::ended(tracked(item, guarded([&] {
                                        if (source->isFtp() || target->isFtp()) return async::failed(SftpTransfer::ftpNotSupported());
                                        return SftpTransfer::copy(source->sftp, entry.path, target->sftp,
                                                                  SftpTransfer::remoteChild(folder, entry.name));
                                    })));
    }
    QString into;
    try {
        into = SftpTransfer::remoteChild(folder, entry.name);
    } catch (...) {
        return failedWith(std::current_exception());
    }
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    async::ended(SftpPanelDataOps::mkdir(*target, into)).then(this, [this, source, entry, target, into, done] {
        auto listed = SftpPanelDataOps::listdir(*source, entry.path);
        async::ended(listed).then(this, [this, source, entry, target, into, done, listed] {
            QList<SftpEntry> children;
            try {
                children = async::take(QFuture<QList<SftpEntry>>(listed));
            } catch (...) {
                done->setException(std::current_exception()); // ends the paste here
                done->finish();
                return;
            }
            children.removeIf([](const SftpEntry &e) { return e.name == QLatin1String(".") || e.name == QLatin1String(".."); });
            auto walk = runInOrder(
                this, int(children.size()),
                [this, source, entry, target, into, children](int i) -> QFuture<void> {
                    const SftpEntry &c = children.at(i);
                    if (auto why = SftpTransfer::unsafeName(c.name)) {
                        auto item = begin(c.name, TransferDirection::upload, labelOf(source), labelOf(target), nullptr);
                        return async::ended(tracked(item, async::failed(*why)));
                    }
                    const ClipEntry child{SftpTransfer::remoteChild(entry.path, c.name), c.name, c.isDirectory()};
                    return copyRemoteTree(source, child, target, into);
                },
                true);
            async::ended(walk).then(this, [walk, done] { async::settle(*done, walk); });
        });
    });
    return result;
}

// ---- downloads ----

QFuture<QString> SftpTransfers::downloadToDocuments(std::shared_ptr<SftpPanelData> source, const QString &remotePath) {
    const QString name = baseName(remotePath);
    auto item = begin(name, TransferDirection::download, labelOf(source), kLocal, nullptr);
    QString target;
    QFuture<void> work = guarded([&] {
        const QString folder = AppPaths::documents();
        if (!QDir().mkpath(folder)) return async::failed(QStringLiteral("Gagal membuat folder %1").arg(folder));
        target = SftpTransfer::localChild(folder, name);
        return fetchFile(source, remotePath, target);
    });
    return tracked(item, work).then([target] { return target; });
}

QFuture<void> SftpTransfers::downloadToFolder(std::shared_ptr<SftpPanelData> source, const QString &remotePath, const QString &folder) {
    const QString name = baseName(remotePath);
    auto item = begin(name, TransferDirection::download, labelOf(source), kLocal,
                      [this, source, remotePath, folder] { return downloadToFolder(source, remotePath, folder); });
    return tracked(item, guarded([&] {
                       return fetchFile(source, remotePath, SftpTransfer::localChild(folder, name));
                   }));
}

QFuture<void> SftpTransfers::fetchFile(const std::shared_ptr<SftpPanelData> &source, const QString &remotePath, const QString &target) {
    if (source->isFtp()) return async::failed(SftpTransfer::ftpNotSupported());
    return unlessDeclined(replaceDecision(async::ready(QFileInfo::exists(target)), QFileInfo(target).fileName()),
                          [source, remotePath, target] { return SftpTransfer::download(source->sftp, remotePath, target); });
}

QFuture<void> SftpTransfers::fetchTreeFile(const std::shared_ptr<SftpPanelData> &source, const QString &remotePath, const QString &target) {
    QFuture<void> fetched = fetchFile(source, remotePath, target);
    // A file of a tree that the user keeps leaves a line, and the rest of the tree comes.
    return async::ended(fetched).then(this, [this, fetched, remotePath] {
        try {
            async::take(QFuture<void>(fetched));
        } catch (const ReplaceDeclined &e) {
            skipped(baseName(remotePath), TransferDirection::download, remotePath, e.message());
        }
    });
}

QFuture<void> SftpTransfers::downloadTree(std::shared_ptr<SftpPanelData> source, const ClipEntry &entry, const QString &folder) {
    QString target;
    try {
        target = SftpTransfer::localChild(folder, entry.name);
    } catch (...) {
        return failedWith(std::current_exception());
    }
    if (!entry.isDir) return fetchTreeFile(source, entry.path, target);
    return downloadFolder(source, entry, target, {});
}

void SftpTransfers::skipped(const QString &name, TransferDirection direction, const QString &from, const QString &why) {
    auto item = begin(name, direction, from, QString(), {});
    item->status = TransferStatus::error;
    item->error = why;
    changed();
}

QFuture<void> SftpTransfers::downloadFolder(std::shared_ptr<SftpPanelData> source, const ClipEntry &entry, const QString &target,
                                            Visited visited) {
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    // The folder's real path: a link back into a folder on the way down is a loop.
    QFuture<QString> real = source->sftp ? source->sftp->realpath(entry.path) : async::ready(entry.path);
    async::ended(real).then(this, [this, source, entry, target, done, real, visited]() mutable {
        QString path = entry.path;
        try {
            path = async::take(QFuture<QString>(real));
        } catch (...) {
        }
        if (visited.contains(path)) {
            skipped(entry.name, TransferDirection::download, entry.path, tr_("sftp_skipped_loop"));
            done->finish();
            return;
        }
        visited.insert(path);
        if (!QDir().mkpath(target)) {
            done->setException(std::make_exception_ptr(AppException(QStringLiteral("Gagal membuat folder %1").arg(target))));
            done->finish();
            return;
        }
        auto listed = SftpPanelDataOps::listdir(*source, entry.path);
        async::ended(listed).then(this, [this, source, entry, target, done, listed, visited] {
            QList<SftpEntry> children;
            try {
                children = async::take(QFuture<QList<SftpEntry>>(listed));
            } catch (...) {
                done->setException(std::current_exception());
                done->finish();
                return;
            }
            children.removeIf([](const SftpEntry &e) { return e.name == QLatin1String(".") || e.name == QLatin1String(".."); });
            auto walk = runInOrder(
                this, int(children.size()),
                [this, source, entry, target, children, visited](int i) -> QFuture<void> {
                    const SftpEntry &c = children.at(i);
                    return guarded([&] { return downloadChild(source, c, SftpTransfer::remoteChild(entry.path, c.name), target, visited); });
                },
                true);
            async::ended(walk).then(this, [walk, done] { async::settle(*done, walk); });
        });
    });
    return result;
}

QFuture<void> SftpTransfers::downloadChild(std::shared_ptr<SftpPanelData> source, const SftpEntry &child, const QString &path,
                                           const QString &folder, Visited visited) {
    const bool link = child.attrs.permissions && ((*child.attrs.permissions >> 12) & 0xF) == 0xA;
    const QString target = SftpTransfer::localChild(folder, child.name);
    if (!link || !source->sftp) { // a plain entry
        if (child.isDirectory()) return downloadFolder(source, ClipEntry{path, child.name, true}, target, visited);
        return fetchTreeFile(source, path, target);
    }
    // A link: what it points at decides (stat follows it).
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    auto stat = source->sftp->stat(path);
    async::ended(stat).then(this, [this, source, child, path, target, visited, stat, done] {
        SftpAttributes attrs;
        try {
            attrs = async::take(QFuture<SftpAttributes>(stat));
        } catch (...) {
            skipped(child.name, TransferDirection::download, path, tr_("sftp_skipped_broken_link"));
            done->finish();
            return;
        }
        QFuture<void> next = attrs.isDirectory() ? downloadFolder(source, ClipEntry{path, child.name, true}, target, visited)
                                                 : fetchTreeFile(source, path, target);
        async::ended(next).then(this, [next, done] { async::settle(*done, next); });
    });
    return result;
}

namespace {

void copyLocalNow(const QString &from, const QString &to, QSet<QString> &visited) {
    const QFileInfo info(from);
    if (info.isDir()) {
        const QString real = info.canonicalFilePath();
        if (visited.contains(real)) return; // a link cycle
        visited.insert(real);
        if (!QDir().mkpath(to)) throw AppException(QStringLiteral("Gagal membuat folder %1").arg(to));
        const QFileInfoList children =
            QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &c : children) copyLocalNow(c.absoluteFilePath(), to + QLatin1Char('/') + c.fileName(), visited);
        return;
    }
    if (!info.isFile()) return;
    if (QFileInfo(to).exists() && QFileInfo(to).canonicalFilePath() == info.canonicalFilePath()) return; // onto itself
    // Beside the target first, so a failed copy never leaves half a file.
    const QString temp = to + QStringLiteral(".wfpart");
    QFile::remove(temp);
    QFile src(from);
    if (!src.copy(temp)) throw AppException(QStringLiteral("Gagal menyalin %1: %2").arg(from, src.errorString()));
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(temp);
        throw AppException(QStringLiteral("Gagal menyalin %1 ke %2").arg(from, to));
    }
}

} // namespace

QFuture<void> SftpTransfers::copyLocal(const QString &from, const QString &to) {
    return guarded([&] {
        const QFileInfo info(from);
        if (info.isDir()) {
            const QFileInfo parent(QFileInfo(to).absolutePath());
            if (SftpTransfer::isSameOrInside(info.canonicalFilePath(), parent.canonicalFilePath()))
                return async::failed(sameFolderText(from));
        }
        QSet<QString> visited;
        copyLocalNow(from, to, visited);
        return async::ready();
    });
}
