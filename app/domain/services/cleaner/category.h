#pragma once
// The cleaner's fixed catalogue: 21 categories of files and folders in the home folder that
// can usually go without harm, each with the scanner that finds its paths. buildCatalog makes
// fresh objects on every call; the cleaner screen owns the list it gets. The catalogue's texts
// are its own (Indonesian, as shipped) and never go through the string table.
//
// On Linux the scanners look where the same things live here (~/.cache for the application
// caches, $XDG_DATA_HOME/Trash for the Trash, ~/Videos for films); the macOS-only folders
// (Library/Logs, Xcode, CoreSimulator) are kept and simply come out empty.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class Safety { safe, caution };

struct CleanItem {
    QString path; // absolute
    qint64 size = 0;
    bool selected = false;
};

struct Category {
    // Fixed by the catalogue.
    QString id;
    QString name;
    QString description;
    QString icon; // key of the pictogram: categoryIconName gives the icon font's name for it
    Safety safety = Safety::safe;
    QString group;
    std::function<QFuture<QStringList>()> scanner;
    bool includeInScanAll = true;
    // State the cleaner screen changes.
    bool scanning = false;
    bool scanned = false;
    qint64 totalSize = 0;
    QList<CleanItem> items; // largest first
};

QList<Category> buildCatalog();

// The Material Icons name drawing an icon key of the catalogue; "folder" for any other key.
QString categoryIconName(const QString &key);
