#include "presentation/screens/space_lens/space_lens_state.h"

#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <sys/stat.h>

#include "core/utils/async.h"
#include "platform/dir_listing.h"

using SpaceLens::_trimSlash;

QList<LensChild> listLensChildren(const QString &folder) {
    QList<LensChild> out;
    const QString base = _trimSlash(folder);
    const QByteArray encodedBase = QFile::encodeName(base);
    const auto listed = listDirectory(encodedBase.toStdString());
    if (!listed) return out;
    const QByteArray prefix = encodedBase.endsWith('/') ? encodedBase : encodedBase + '/';
    for (const DirEntry &e : *listed) {
        if (e.type == DirEntry::Type::Link) continue;
        const QByteArray full = prefix + QByteArray::fromStdString(e.name);
        LensChild child;
        child.path = QFile::decodeName(full);
        child.isDir = e.type == DirEntry::Type::Directory;
        if (!child.isDir) {
            struct stat st {};
            if (::lstat(full.constData(), &st) == 0) {
                if (S_ISLNK(st.st_mode)) continue; // replaced by a link since it was listed
                child.size = qint64(st.st_size);
            }
        }
        out.append(std::move(child));
    }
    return out;
}

SpaceLensState::SpaceLensState(QObject *parent) : QObject(parent) {}

SpaceLensState::~SpaceLensState() {
    m_disposed = true;
    if (m_du) {
        m_du->disconnect(this);
        m_du->kill();
        m_du->waitForFinished(2000);
        m_du = nullptr;
    }
    // The promise goes unfinished: its future is cancelled and no continuation runs.
}

QFuture<void> SpaceLensState::_scan(const QString &path, bool force) {
    if (!force) {
        if (const auto it = levelCache.constFind(path); it != levelCache.constEnd()) {
            setCurrent(path);
            highlighted.reset();
            show(*it);
            loading = false;
            Q_EMIT changed();
            return async::ready();
        }
    }
    setCurrent(path);
    highlighted.reset();
    if (force || !index._indexCovers(path)) {
        loading = true;
        progressText = path;
        entries.clear();
        Q_EMIT changed();
        QFuture<void> build = _buildDeepIndex(path);
        const quint64 seq = m_buildSeq;
        return build.then(this, [this, seq] {
            // A later index took over; its own scan shows the level.
            if (m_disposed || seq != m_buildSeq) return;
            // The shown folder, which a navigation inside the root may have changed meanwhile.
            const _ScanResult level = _buildLevel(_current);
            levelCache.insert(_current, level);
            show(level);
            loading = false;
            Q_EMIT changed();
        });
    }
    const _ScanResult level = _buildLevel(path);
    // From a partial index while du still runs: shown, not kept; the run's end builds it again.
    if (!duRunning()) {
        levelCache.insert(path, level);
        loading = false;
    }
    show(level);
    Q_EMIT changed();
    return async::ready();
}

QFuture<void> SpaceLensState::_buildDeepIndex(const QString &root) {
    stopDu();
    ++m_buildSeq;
    levelCache.clear();
    index.reset(root);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_build = promise;
    QFuture<void> future = promise->future();

    const QString du = QStandardPaths::findExecutable(QStringLiteral("du"));
    if (du.isEmpty()) {
        index.finish();
        std::exchange(m_build, {})->finish();
        return future;
    }
    auto *p = new QProcess(this);
    p->setProgram(du);
    p->setArguments({QStringLiteral("-ak"), root});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice()); // unreadable folders: du measures what it can
    auto onProgress = [this](const QString &path) {
        if (m_disposed) return;
        progressText = path;
        Q_EMIT progressed();
    };
    auto end = [this, p] {
        if (p != m_du) return;
        m_du = nullptr;
        index.finish();
        if (auto build = std::exchange(m_build, {})) build->finish();
    };
    connect(p, &QProcess::readyReadStandardOutput, this, [this, p, onProgress] {
        if (p == m_du) index.feed(p->readAllStandardOutput(), onProgress);
    });
    connect(p, &QProcess::finished, this, [this, p, onProgress, end] {
        if (p == m_du) index.feed(p->readAllStandardOutput(), onProgress);
        end();
        p->deleteLater();
    });
    connect(p, &QProcess::errorOccurred, this, [p, end](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        end();
        p->deleteLater();
    });
    m_du = p;
    ++m_duStarts;
    p->start();
    return future;
}

_ScanResult SpaceLensState::_buildLevel(const QString &path) const { return index.levelOf(path, listLensChildren(path)); }

void SpaceLensState::stopDu() {
    if (!m_du) return;
    // The build ends with what was read so far: nothing more of this du's output counts.
    QProcess *p = std::exchange(m_du, nullptr);
    p->disconnect(this);
    p->kill();
    // SIGKILL ends it at once; reaping it here means two du never overlap.
    p->waitForFinished(2000);
    p->deleteLater();
    index.finish();
    if (auto build = std::exchange(m_build, {})) build->finish();
}

void SpaceLensState::_stopScan() {
    stopDu();
    loading = false;
    Q_EMIT changed();
}

void SpaceLensState::show(const _ScanResult &level) {
    entries = level.entries;
    total = level.total;
    QSet<QString> shown;
    for (const LensEntryPtr &e : entries)
        if (selected.contains(e->path)) shown.insert(e->path);
    selected = std::move(shown);
}

void SpaceLensState::setCurrent(const QString &path) {
    if (_trimSlash(path) != _trimSlash(_current)) selected.clear();
    _current = path;
}

void SpaceLensState::setView(_ViewMode mode) {
    view = mode;
    selecting = false;
    selected.clear();
    Q_EMIT changed();
}

void SpaceLensState::setSelecting(bool on) {
    selecting = on;
    if (!on) selected.clear();
    Q_EMIT changed();
}

void SpaceLensState::toggleSelected(const LensEntryPtr &entry) {
    if (!entry || !selectable(*entry)) return;
    if (!selected.remove(entry->path)) selected.insert(entry->path);
    Q_EMIT changed();
}

void SpaceLensState::clearSelection() {
    selected.clear();
    Q_EMIT changed();
}

void SpaceLensState::setHighlighted(const LensEntryPtr &entry) {
    if (highlighted == entry) return;
    highlighted = entry;
    Q_EMIT changed();
}

QList<LensEntryPtr> SpaceLensState::_filteredEntries() const {
    if (filter.isEmpty()) return entries;
    const QString needle = filter.toLower();
    QList<LensEntryPtr> out;
    for (const LensEntryPtr &e : entries)
        if (e->name.toLower().contains(needle)) out.append(e);
    return out;
}

QList<LensEntryPtr> SpaceLensState::selectedEntries() const {
    QList<LensEntryPtr> out;
    for (const LensEntryPtr &e : entries)
        if (selected.contains(e->path)) out.append(e);
    return out;
}
