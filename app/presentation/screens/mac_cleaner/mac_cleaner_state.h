#pragma once
// The disk cleaner's state and flows, without a widget: the 21 categories of one opening with
// their scan results, the overview's filter and the details' search texts, the scan and clean
// flags, the delete mode and the clean's progress. MacCleanerScreen draws it and asks the
// questions (confirmation, picker, result); this object runs the scans and the clean.
//
// Threading: everything here runs on the UI thread; scanners, sizes and the removal run on the
// cleaner services' workers and come back through continuations on this object, so a step that
// ends after the screen (and this state) has gone does nothing. The cancel switch is
// ScannerService's, shared with every other scan.
//
// Failures never raise: a failed scanner gives the snack "Failed to scan NAME: why" and the
// next category goes on; a clean reports what it could not remove. Unlike a plain "remove the
// selection", items whose paths come back as failed stay in their categories, still selected,
// and the result counts and sizes only the items that are gone.
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/services/cleaner/category.h"

enum class DeleteMode { trash, permanent };

// The box of a category: off (no items or none selected), on (all selected), mixed.
enum class TriState { off, on, mixed };

// Which progress reports of a clean reach the screen: at most one per 100 ms, except the one
// saying done = total. Time is milliseconds since the epoch, given by the caller.
struct CleanProgressGate {
    static constexpr qint64 kEveryMs = 100;
    qint64 lastShownMs = 0; // the epoch: the first report always shows
    bool admit(int done, int total, qint64 nowMs);
};

// What a finished clean tells the user.
struct CleanResult {
    int cleanedCount = 0;   // items that are gone
    qint64 cleanedSize = 0; // their sizes
    QStringList failures;   // "path: reason", in the order met
};

struct MacCleanerMeasureRun;
struct MacCleanerManyRun;

class MacCleanerState : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPaths = 4000; // a scanner's paths kept per category
    static constexpr int kMeasureBatch = 6;
    static constexpr int kNarrowBelow = 700;

    // Makes the catalogue and starts reading the cache on the next turn of the event loop.
    explicit MacCleanerState(QObject *parent = nullptr);

    QList<Category> categories;
    std::optional<QString> _openCategoryId;
    std::optional<QString> _groupFilter;
    QHash<QString, QString> _searchByCategory;
    bool _scanning = false;
    bool _cleaning = false;
    QString _status;
    DeleteMode _mode = DeleteMode::trash;
    int _cleanDone = 0;
    int _cleanTotal = 0;
    QString _cleanLabel;
    QDateTime _lastScanAt; // invalid: none

    int totalSelectedCount() const;
    qint64 totalSelectedSize() const;
    qint64 totalFound() const;
    bool somethingScanned() const;

    Category *category(const QString &id);
    // The category the detail shows: the open one, the first when the id names none, or null
    // on the overview.
    Category *openCategory();

    // The groups in catalogue order, each with its categories' indices in catalogue order.
    QList<QPair<QString, QList<int>>> groupedCategories() const;

    void _loadCachedScan();
    void _saveScanCache();
    // Empties the file and every category; the banner goes.
    void _clearScanCache();

    QFuture<void> _scanCategory(const QString &id, bool partOfAll = false);
    QFuture<QList<CleanItem>> _measurePaths(const QString &id, const QStringList &paths);
    // The chosen ids in catalogue order, one after the other.
    QFuture<void> _scanMany(const QSet<QString> &ids);
    QFuture<void> _scanAll();
    void _stopScan();

    // The paths of the selected items over all categories, in catalogue order, and their sizes.
    QStringList selectedPaths() const;
    // Removes the selection (Trash or for good, after the mode) and keeps what failed.
    QFuture<CleanResult> _clean();

    static int _categorySelectedCount(const Category &c);
    static qint64 _categorySelectedSize(const Category &c);
    static TriState _categoryTriState(const Category &c);
    // The value a box showing `shown` offers next: off to on, on to mixed, mixed to off.
    static TriState nextTriState(TriState shown);
    void _setCategorySelection(Category &c, bool on);
    // Every item of the group's categories (all categories when none).
    void _selectAllInGroup(const std::optional<QString> &group);
    void _toggleItemSelection(const QString &categoryId, const QString &path);

    // "just now", "N minutes ago", ... from the time elapsed until `now`.
    static QString _formatRelative(const QDateTime &time, const QDateTime &now);
    // Columns of the card grid at the width it has.
    static int gridColumns(int width, bool narrow);
    static bool isNarrow(int width) { return width < kNarrowBelow; }

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    static void reset(Category &c);
    void measureNext(const std::shared_ptr<MacCleanerMeasureRun> &run);
    void scanManyFrom(const std::shared_ptr<MacCleanerManyRun> &run, int next);
    void cleanReport(quint64 run, int done, int total, const QString &label);

    CleanProgressGate m_gate;
    quint64 m_cleanRun = 0; // reports of an ended clean may still be queued
};
