#pragma once
// The disk-usage explorer's state without its widgets: the scanning state (one deep index per
// root from one du run, the shown level, the level cache) and the view state (view, filter,
// selection, highlight). The screen owns one and draws it; it learns of changes through
// `changed` (draw again) and `progressed` (the progress line only).
//
// Contract:
// - Everything runs on the thread that owns the state. du ("du -ak ROOT", found on the search
//   path, an argument list) is a child process whose lines are handled as they arrive; it has
//   no time-out and runs until it ends or is stopped. A du that cannot start leaves the index
//   empty (folders 0, the total the sum of the files).
// - At most one du runs: a scan that needs a new index first stops the running one, as Stop
//   does. A folder inside the root being indexed opens at once from the partial index; when the
//   run ends, the shown folder's level is built again from the whole index and cached.
// - The cache keys on the exact path text given to `_scan`; a new index empties it.
// - The selection is cleared whenever the shown folder changes, and keeps only paths of the
//   shown level, so its count and its Trash action refer to the same entries.
// - Destroying the state kills du; results that arrive afterwards are dropped.
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "presentation/screens/space_lens/space_lens_index.h"

class QProcess;
template <typename T>
class QPromise;

enum class _ViewMode { folder, treemap, largest, types };

// Lists a folder's direct children without following links; links are left out. A listing
// error leaves what was found so far (nothing, for an unreadable folder).
QList<LensChild> listLensChildren(const QString &folder);

class SpaceLensState : public QObject {
    Q_OBJECT
public:
    explicit SpaceLensState(QObject *parent = nullptr);
    ~SpaceLensState() override;

    // Shows the level of `path`; runs du first when forced or when the index does not cover it.
    QFuture<void> _scan(const QString &path, bool force = false);
    QFuture<void> _buildDeepIndex(const QString &root);
    _ScanResult _buildLevel(const QString &path) const;
    // Kills du; the running scan shows what the index gathered.
    void _stopScan();

    bool _indexCovers(const QString &path) const { return index._indexCovers(path); }
    QString _relPath(const QString &path) const { return index._relPath(path); }
    void dropCached(const QString &path) { levelCache.remove(path); }
    void clearCache() { levelCache.clear(); }

    // The view state's rules.
    void setView(_ViewMode mode);
    void setSelecting(bool on);
    void toggleSelected(const LensEntryPtr &entry);
    void clearSelection();
    void setHighlighted(const LensEntryPtr &entry);
    static bool selectable(const _LensEntry &entry) { return !entry.path.isEmpty() && !entry.isOther; }
    QList<LensEntryPtr> _filteredEntries() const;
    QList<LensEntryPtr> selectedEntries() const;

    bool duRunning() const { return m_du != nullptr; }
    // du processes started so far, for the tests that count them.
    int duStarts() const { return m_duStarts; }

    // Scanning state.
    QString _current;
    bool loading = false;
    QString progressText;
    qint64 total = 0;
    QList<LensEntryPtr> entries;
    LensEntryPtr highlighted;
    QHash<QString, _ScanResult> levelCache;
    LensIndex index;

    // View state.
    _ViewMode view = _ViewMode::folder;
    QString filter;
    bool selecting = false;
    QSet<QString> selected;

Q_SIGNALS:
    void changed();
    void progressed();

private:
    void show(const _ScanResult &level);
    void setCurrent(const QString &path);
    void stopDu();

    QProcess *m_du = nullptr;
    std::shared_ptr<QPromise<void>> m_build;
    quint64 m_buildSeq = 0;
    bool m_disposed = false;
    int m_duStarts = 0;
};
