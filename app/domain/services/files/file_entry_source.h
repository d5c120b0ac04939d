#pragma once
// Where a file view's folders come from: the local disk, a server over SFTP or FTP, and later
// an object store. A source lists one folder at a time and performs the operations it has.
//
//   auto source = std::make_shared<LocalEntrySource>();
//   source->list("/home/me").then(this, [](const QList<FileEntry> &entries) { ... });
//
// Paths are the source's own text; FilePathRule (a separator and a root) is all a view knows
// of them: a name goes after the root as it is and after any other folder behind the
// separator. Nothing else assumes POSIX paths.
//
// Threading: call a source on the GUI thread. list() and the operations return futures that
// may finish on another thread (continue with .then(context, f)); a local source reads on the
// calling thread and returns a finished future. A caller that starts a newer listing before an
// older one ended ignores the older outcome (FilePanel does); a source never reorders answers
// for that. A failed listing fails its future with the source's reason (an AppException, or the
// protocol's error such as SftpError); a cancelled one ends without a result.
// Order: a source lists in no particular order; the view sorts.
#include <QFlags>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One entry of a folder as every file view shows it.
struct FileEntry {
    QString path; // the source's full path of the entry
    QString name;
    bool isDir = false; // a link to a folder counts as a folder
    bool isLink = false;
    qint64 size = -1;                   // bytes; -1: none (folders, unknown)
    std::optional<qint64> modified;     // seconds since 1970-01-01 UTC, where the source has it
    std::optional<quint32> permissions; // mode bits, where the source has them
    QString owner;                      // where the source names one
};

// How a source's paths nest.
struct FilePathRule {
    QChar separator = QLatin1Char('/');
    QString root = QStringLiteral("/");
    // root + name at the root, else folder + separator + name.
    QString child(const QString &folder, const QString &name) const;
    // The folder above: the pieces less the last one, after the root; the root when none are left.
    QString parent(const QString &folder) const;
};

class FileEntrySource {
public:
    // What a source can do besides listing; the panel offers an operation only where it is set.
    enum class Capability { makeFolder = 1, makeFile = 2, rename = 4, remove = 8 };
    Q_DECLARE_FLAGS(Capabilities, Capability)

    virtual ~FileEntrySource();

    // The folder's direct children, hidden ones too, without "." and "..".
    virtual QFuture<QList<FileEntry>> list(const QString &folder) = 0;
    virtual Capabilities capabilities() const { return {}; }
    // The operations; each fails with "not supported" where the capability is missing.
    virtual QFuture<void> makeFolder(const QString &path);
    virtual QFuture<void> makeFile(const QString &path); // empty, refused when the name exists
    virtual QFuture<void> rename(const QString &from, const QString &to);
    virtual QFuture<void> remove(const FileEntry &entry); // a folder as the source removes folders

    virtual FilePathRule pathRule() const { return {}; }
};
Q_DECLARE_OPERATORS_FOR_FLAGS(FileEntrySource::Capabilities)

// This machine's disk. Lists on the calling thread (the future is finished on return); links
// are followed for the folder mark, a broken link is a file. The lister may be replaced (tests
// put a failing reader in place of the disk's).
class LocalEntrySource : public FileEntrySource {
public:
    using Lister = std::function<QList<FileEntry>(const QString &folder)>;
    // The disk's reader: throws AppException with the system's reason ("Permission denied ...").
    static QList<FileEntry> read(const QString &folder);

    void setLister(Lister lister) { m_lister = std::move(lister); }
    QFuture<QList<FileEntry>> list(const QString &folder) override;

private:
    Lister m_lister;
};
