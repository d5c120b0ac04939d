#include "presentation/screens/mac_cleaner/mac_cleaner_state.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/cleaner/cleaner.h"
#include "domain/services/cleaner/cleaner_scan_cache.h"
#include "domain/services/cleaner/scanner_service.h"

struct MacCleanerMeasureRun {
    QString id;
    QString name;
    QStringList paths;
    QList<CleanItem> items;
    int count = 0;
    std::shared_ptr<QPromise<QList<CleanItem>>> promise = async::startedPromise<QList<CleanItem>>();
};

struct MacCleanerManyRun {
    QStringList ids; // catalogue order
    std::shared_ptr<QPromise<void>> promise = async::startedPromise<void>();
};

bool CleanProgressGate::admit(int done, int total, qint64 nowMs) {
    if (done < total && nowMs - lastShownMs < kEveryMs) return false;
    lastShownMs = nowMs;
    return true;
}

MacCleanerState::MacCleanerState(QObject *parent) : QObject(parent), categories(buildCatalog()) {
    // Started, not awaited: the screen shows the empty catalogue first.
    QTimer::singleShot(0, this, &MacCleanerState::_loadCachedScan);
}

int MacCleanerState::totalSelectedCount() const {
    int n = 0;
    for (const Category &c : categories) n += _categorySelectedCount(c);
    return n;
}

qint64 MacCleanerState::totalSelectedSize() const {
    qint64 n = 0;
    for (const Category &c : categories) n += _categorySelectedSize(c);
    return n;
}

qint64 MacCleanerState::totalFound() const {
    qint64 n = 0;
    for (const Category &c : categories) n += c.totalSize;
    return n;
}

bool MacCleanerState::somethingScanned() const {
    return std::any_of(categories.begin(), categories.end(), [](const Category &c) { return c.scanned; });
}

Category *MacCleanerState::category(const QString &id) {
    for (Category &c : categories)
        if (c.id == id) return &c;
    return nullptr;
}

Category *MacCleanerState::openCategory() {
    if (!_openCategoryId) return nullptr;
    Category *c = category(*_openCategoryId);
    return c ? c : (categories.isEmpty() ? nullptr : &categories.first());
}

QList<QPair<QString, QList<int>>> MacCleanerState::groupedCategories() const {
    QList<QPair<QString, QList<int>>> groups;
    for (int i = 0; i < categories.size(); ++i) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == categories[i].group; });
        if (it == groups.end()) {
            groups.append({categories[i].group, {}});
            it = groups.end() - 1;
        }
        it->second.append(i);
    }
    return groups;
}

void MacCleanerState::_loadCachedScan() {
    if (_scanning || _cleaning) return; // a scan begun first owns the categories
    QDateTime at;
    if (CleanerScanCache::_loadCachedScan(categories, &at) == CleanerScanCache::Load::unchanged) return;
    if (at.isValid()) _lastScanAt = at;
    Q_EMIT changed();
}

void MacCleanerState::_saveScanCache() { CleanerScanCache::_saveScanCache(categories, _lastScanAt); }

void MacCleanerState::_clearScanCache() {
    CleanerScanCache::_clearScanCache();
    for (Category &c : categories) {
        c.items.clear();
        c.totalSize = 0;
        c.scanned = false;
    }
    _lastScanAt = QDateTime();
    Q_EMIT changed();
}

void MacCleanerState::reset(Category &c) {
    c.scanning = true;
    c.scanned = false;
    c.totalSize = 0;
    c.items.clear();
}

QFuture<void> MacCleanerState::_scanCategory(const QString &id, bool partOfAll) {
    if (!partOfAll && _scanning) return async::ready();
    Category *c = category(id);
    if (!c) return async::ready();
    if (!partOfAll) {
        ScannerService::resetCancel();
        _scanning = true;
        reset(*c);
    } else {
        _status = tr_("maccln_scanning") + QLatin1Char(' ') + c->name + QStringLiteral("…");
    }
    Q_EMIT changed();
    if (ScannerService::cancelRequested()) return async::ready();

    auto promise = async::startedPromise<void>();
    // The end step of a scan of one category on its own.
    auto finish = [this, partOfAll, promise] {
        if (!partOfAll) {
            const bool cancelled = ScannerService::cancelRequested();
            _scanning = false;
            _status.clear();
            if (!cancelled) _lastScanAt = QDateTime::currentDateTime();
            Q_EMIT changed();
            _saveScanCache();
            if (cancelled) Q_EMIT snack(tr_("maccln_scan_cancelled"));
        }
        promise->finish();
    };
    auto failed = [this, id, finish](const QString &why) {
        Category *c = category(id);
        const bool cancelled = ScannerService::cancelRequested();
        c->scanning = false;
        c->scanned = !cancelled;
        Q_EMIT changed();
        if (!cancelled) Q_EMIT snack(tr_("maccln_scan_failed") + QLatin1Char(' ') + c->name + QStringLiteral(": ") + why);
        finish();
    };
    QFuture<QStringList> scan = c->scanner ? c->scanner() : async::ready(QStringList());
    async::ended(scan).then(this, [this, id, scan, finish, failed] {
        QStringList paths;
        try {
            paths = QFuture<QStringList>(scan).result();
        } catch (const std::exception &e) {
            failed(displayMessage(e));
            return;
        } catch (...) {
            failed(QStringLiteral("unknown failure"));
            return;
        }
        if (paths.size() > kMaxPaths) paths.resize(kMaxPaths);
        if (ScannerService::cancelRequested()) {
            category(id)->scanning = false;
            Q_EMIT changed();
            finish();
            return;
        }
        _measurePaths(id, paths).then(this, [this, id, finish](QList<CleanItem> items) {
            std::stable_sort(items.begin(), items.end(), [](const CleanItem &a, const CleanItem &b) { return a.size > b.size; });
            Category *c = category(id);
            c->items = items;
            c->totalSize = 0;
            for (const CleanItem &i : std::as_const(items)) c->totalSize += i.size;
            c->scanning = false;
            c->scanned = !ScannerService::cancelRequested();
            Q_EMIT changed();
            finish();
        });
    });
    return promise->future();
}

QFuture<QList<CleanItem>> MacCleanerState::_measurePaths(const QString &id, const QStringList &paths) {
    auto run = std::make_shared<MacCleanerMeasureRun>();
    run->id = id;
    if (const Category *c = category(id)) run->name = c->name;
    run->paths = paths;
    measureNext(run);
    return run->promise->future();
}

void MacCleanerState::measureNext(const std::shared_ptr<MacCleanerMeasureRun> &run) {
    if (run->count >= run->paths.size() || ScannerService::cancelRequested()) {
        run->promise->addResult(run->items);
        run->promise->finish();
        return;
    }
    const QStringList batch = run->paths.mid(run->count, kMeasureBatch);
    ScannerService::measureSideBySide(batch, this, [this, run, batch](const QList<qint64> &sizes) {
        for (qsizetype i = 0; i < batch.size(); ++i) run->items.append({batch[i], sizes.value(i), false});
        run->count += int(batch.size());
        if (!ScannerService::cancelRequested()) {
            _status = tr_("maccln_scanning") + QLatin1Char(' ') + run->name + QStringLiteral(" (%1/%2)…").arg(run->count).arg(run->paths.size());
            Q_EMIT changed();
        }
        measureNext(run);
    });
}

QFuture<void> MacCleanerState::_scanMany(const QSet<QString> &ids) {
    if (_scanning) return async::ready();
    auto run = std::make_shared<MacCleanerManyRun>();
    for (const Category &c : std::as_const(categories))
        if (ids.contains(c.id)) run->ids << c.id;
    if (run->ids.isEmpty()) return async::ready();
    ScannerService::resetCancel();
    _scanning = true;
    for (const QString &id : std::as_const(run->ids)) reset(*category(id));
    Q_EMIT changed();
    scanManyFrom(run, 0);
    return run->promise->future();
}

void MacCleanerState::scanManyFrom(const std::shared_ptr<MacCleanerManyRun> &run, int next) {
    if (next < run->ids.size() && !ScannerService::cancelRequested()) {
        async::ended(_scanCategory(run->ids[next], true)).then(this, [this, run, next] { scanManyFrom(run, next + 1); });
        return;
    }
    const bool cancelled = ScannerService::cancelRequested();
    _scanning = false;
    _status.clear();
    for (const QString &id : std::as_const(run->ids)) category(id)->scanning = false;
    if (!cancelled) _lastScanAt = QDateTime::currentDateTime();
    Q_EMIT changed();
    _saveScanCache();
    if (cancelled) Q_EMIT snack(tr_("maccln_scan_cancelled"));
    run->promise->finish();
}

QFuture<void> MacCleanerState::_scanAll() {
    QSet<QString> ids;
    for (const Category &c : std::as_const(categories))
        if (c.includeInScanAll) ids.insert(c.id);
    return _scanMany(ids);
}

void MacCleanerState::_stopScan() {
    _status = tr_("maccln_stopping_scan");
    Q_EMIT changed();
    ScannerService::requestCancel();
}

QStringList MacCleanerState::selectedPaths() const {
    QStringList out;
    for (const Category &c : categories)
        for (const CleanItem &i : c.items)
            if (i.selected) out << i.path;
    return out;
}

void MacCleanerState::cleanReport(quint64 run, int done, int total, const QString &label) {
    // The worker's last reports can arrive after the clean's end has reset the counts.
    if (!_cleaning || run != m_cleanRun) return;
    if (!m_gate.admit(done, total, QDateTime::currentMSecsSinceEpoch())) return;
    _cleanDone = done;
    _cleanTotal = total;
    _cleanLabel = label;
    Q_EMIT changed();
}

QFuture<CleanResult> MacCleanerState::_clean() {
    const QStringList paths = selectedPaths();
    _cleaning = true;
    _cleanDone = 0;
    _cleanTotal = int(paths.size());
    _cleanLabel.clear();
    m_gate = CleanProgressGate();
    const quint64 run = ++m_cleanRun;
    Q_EMIT changed();

    // The services report on their worker; the report is handed to this object's thread.
    QPointer<MacCleanerState> self(this);
    CleanProgress onProgress = [self, run](int done, int total, const QString &label) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, run, done, total, label] {
                if (self) self->cleanReport(run, done, total, label);
            },
            Qt::QueuedConnection);
    };
    QFuture<CleanOutcome> removal = _mode == DeleteMode::permanent ? Cleaner::deletePermanent(paths, onProgress)
                                                                          : Cleaner::moveToTrash(paths, onProgress);
    return removal.then(this, [this](const CleanOutcome &outcome) {
        const QSet<QString> failed(outcome.failedPaths.begin(), outcome.failedPaths.end());
        CleanResult result;
        result.failures = outcome.failures;
        for (Category &c : categories) {
            QList<CleanItem> kept;
            c.totalSize = 0;
            for (const CleanItem &i : std::as_const(c.items)) {
                if (i.selected && !failed.contains(i.path)) {
                    ++result.cleanedCount;
                    result.cleanedSize += i.size;
                    continue;
                }
                kept << i;
                c.totalSize += i.size;
            }
            c.items = kept;
        }
        _cleaning = false;
        _cleanDone = 0;
        _cleanTotal = 0;
        _cleanLabel.clear();
        Q_EMIT changed();
        _saveScanCache();
        return result;
    });
}

int MacCleanerState::_categorySelectedCount(const Category &c) {
    return int(std::count_if(c.items.begin(), c.items.end(), [](const CleanItem &i) { return i.selected; }));
}

qint64 MacCleanerState::_categorySelectedSize(const Category &c) {
    qint64 n = 0;
    for (const CleanItem &i : c.items)
        if (i.selected) n += i.size;
    return n;
}

TriState MacCleanerState::_categoryTriState(const Category &c) {
    const int n = _categorySelectedCount(c);
    if (c.items.isEmpty() || n == 0) return TriState::off;
    return n == c.items.size() ? TriState::on : TriState::mixed;
}

TriState MacCleanerState::nextTriState(TriState shown) {
    switch (shown) {
    case TriState::off: return TriState::on;
    case TriState::on: return TriState::mixed;
    case TriState::mixed: break;
    }
    return TriState::off;
}

void MacCleanerState::_setCategorySelection(Category &c, bool on) {
    for (CleanItem &i : c.items) i.selected = on;
    Q_EMIT changed();
}

void MacCleanerState::_selectAllInGroup(const std::optional<QString> &group) {
    for (Category &c : categories)
        if (!group || c.group == *group)
            for (CleanItem &i : c.items) i.selected = true;
    Q_EMIT changed();
}

void MacCleanerState::_toggleItemSelection(const QString &categoryId, const QString &path) {
    Category *c = category(categoryId);
    if (!c) return;
    for (CleanItem &i : c->items)
        if (i.path == path) {
            i.selected = !i.selected;
            break;
        }
    Q_EMIT changed();
}

QString MacCleanerState::_formatRelative(const QDateTime &time, const QDateTime &now) {
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60) return tr_("maccln_just_now");
    if (seconds < 3600) return QString::number(seconds / 60) + QLatin1Char(' ') + tr_("maccln_minutes_ago");
    if (seconds < 86400) return QString::number(seconds / 3600) + QLatin1Char(' ') + tr_("maccln_hours_ago");
    const qint64 days = seconds / 86400;
    if (days > 29) return QString::number(days / 30) + QLatin1Char(' ') + tr_("maccln_months_ago");
    return QString::number(days) + QLatin1Char(' ') + tr_("maccln_days_ago");
}

int MacCleanerState::gridColumns(int width, bool narrow) {
    if (narrow) return width >= 420 ? 2 : 1;
    if (width >= 1100) return 4;
    if (width >= 800) return 3;
    return 2;
}
