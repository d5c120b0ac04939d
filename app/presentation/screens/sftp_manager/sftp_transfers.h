#pragma once
// The manager's transfers and their records: every upload, download and server-to-server copy
// the panels start runs here, on the UI thread, and keeps its TransferItem in the one list the
// queue bar shows (new entries at the front; onChanged after the insert and after the final
// status). Files move in pieces through SftpTransfer; within one operation its files go one
// after another, separate operations run side by side.
//
// Also the manager's own file clipboard, SftpClip, shared by every panel of the application.
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/ssh/sftp_packet.h"
#include "presentation/screens/sftp_manager/sftp_manager_types.h"

class SftpPanelData;

struct ClipEntry {
    QString path; // on the source server, or on this machine
    QString name;
    bool isDir = false;
};

// Application-wide; each copy replaces the whole content, a paste keeps it.
struct SftpClip {
    static inline QList<ClipEntry> entries;
    static inline ClipKind kind = ClipKind::local;
    static inline std::shared_ptr<SftpPanelData> source; // the live panel of remote entries
    static int count() { return int(entries.size()); }
    static bool isEmpty() { return entries.isEmpty(); }
    static void set(ClipKind k, QList<ClipEntry> e, std::shared_ptr<SftpPanelData> src) {
        kind = k;
        entries = std::move(e);
        source = std::move(src);
    }
};

class SftpTransfers : public QObject {
    Q_OBJECT
public:
    static inline const QString kLocal = QStringLiteral("Lokal");

    explicit SftpTransfers(std::function<void()> onChanged, QObject *parent = nullptr);

    TransferList &items() { return m_items; }
    const TransferList &items() const { return m_items; }
    void changed();

    // The queue's commands. A retry removes the entry, then runs its action; a failing action
    // only goes to the debug log.
    // A retry first connects again every watched panel connection that was lost.
    QFuture<void> retry(const std::shared_ptr<TransferItem> &item);
    // A panel connection whose loss a retry mends (the manager adds each connected panel).
    void watchConnection(const std::shared_ptr<SftpPanelData> &data);
    // Asked before a transfer replaces a file: an upload's on the server, a download's on this
    // machine (the manager shows the question; none: replaced without asking). "Replace all" and "Cancel" hold until no transfer runs:
    // the files after it are replaced, or skipped, without asking again. A skipped or
    // cancelled file leaves a queue line saying so.
    using AskReplace = std::function<QFuture<ReplaceAnswer>(const QString &name)>;
    void setAskReplace(AskReplace ask) { m_askReplace = std::move(ask); }
    QFuture<void> retryAll(); // the retryable entries, one after another
    void clearEnded();        // keeps the running ones

    // Files and folders of this machine into folder of target; folders recursively (a record
    // per file and per folder); other paths skipped. Inside a folder every real folder goes up
    // under its own name; a link to a folder within the uploaded tree, or back into it, is
    // skipped with a queue line, a link to a folder outside it is followed.
    QFuture<void> uploadLocalPaths(std::shared_ptr<SftpPanelData> target, const QStringList &paths, const QString &folder);
    QFuture<void> uploadLocalFile(std::shared_ptr<SftpPanelData> target, const QString &file, const QString &folder,
                                  bool withRetry = true);
    QFuture<void> uploadLocalDir(std::shared_ptr<SftpPanelData> target, const QString &dir, const QString &parent);

    // One file of another panel into folder; the retry copies the same source path again.
    QFuture<void> copyFromPanel(std::shared_ptr<SftpPanelData> source, const QString &sourcePath,
                                std::shared_ptr<SftpPanelData> target, const QString &folder);
    // A clipboard entry from server to server, folders depth first (records for files only).
    QFuture<void> copyRemoteTree(std::shared_ptr<SftpPanelData> source, const ClipEntry &entry,
                                 std::shared_ptr<SftpPanelData> target, const QString &folder);
    // One file into the application's documents folder; the saved path is the result.
    QFuture<QString> downloadToDocuments(std::shared_ptr<SftpPanelData> source, const QString &remotePath);
    // One file into a local folder, with a record and a retry.
    QFuture<void> downloadToFolder(std::shared_ptr<SftpPanelData> source, const QString &remotePath, const QString &folder);
    // A clipboard entry into a local folder, folders recursively; no records but for what is
    // skipped; the first failure ends it. Links are followed to what they point at (a folder
    // or a file); a broken link and a link back into a folder being fetched are skipped with
    // a queue line saying so, and the rest of the tree is fetched.
    QFuture<void> downloadTree(std::shared_ptr<SftpPanelData> source, const ClipEntry &entry, const QString &folder);
    // Recursive local copy (links followed); a copy onto itself is skipped, a folder into
    // itself refused.
    static QFuture<void> copyLocal(const QString &from, const QString &to);

    // The record's label of a side: the panel's alias, "Lokal" for none.
    static QString labelOf(const std::shared_ptr<SftpPanelData> &data);
    // Refusal of a folder pasted into itself or below itself on one server, or none.
    static std::optional<QString> pasteIntoItself(const SftpPanelData *source, const ClipEntry &entry, const SftpPanelData *target,
                                                  const QString &folder);
    static QString errorText(std::exception_ptr e);

Q_SIGNALS:
    // Something was written into a folder of this connection: its panel lists again.
    void remoteWritten(const SftpPanelData *target);

private:
    // The real paths of the folders above: a link to one of them is a loop.
    using Visited = QSet<QString>;
    QFuture<void> reconnectLost();
    QList<std::weak_ptr<SftpPanelData>> m_connections;
    AskReplace m_askReplace;
    std::optional<ReplaceAnswer> m_untilIdle; // replaceAll or cancel, while transfers run
    // What a transfer does with its target: replace (also when there is none), skip or cancel,
    // asked when set and the target exists.
    QFuture<ReplaceAnswer> replaceDecision(QFuture<bool> exists, const QString &name);
    QFuture<bool> serverHas(const std::shared_ptr<SftpPanelData> &target, const QString &remote) const;
    // work, unless the answer is skip or cancel: those fail (ReplaceDeclined) with their queue
    // line's text.
    QFuture<void> unlessDeclined(QFuture<ReplaceAnswer> answer, std::function<QFuture<void>()> work);
    // One download, asked first when target exists; within a tree a kept file leaves a line.
    QFuture<void> fetchFile(const std::shared_ptr<SftpPanelData> &source, const QString &remotePath, const QString &target);
    QFuture<void> fetchTreeFile(const std::shared_ptr<SftpPanelData> &source, const QString &remotePath, const QString &target);
    QFuture<void> downloadFolder(std::shared_ptr<SftpPanelData> source, const ClipEntry &entry, const QString &target, Visited visited);
    QFuture<void> downloadChild(std::shared_ptr<SftpPanelData> source, const SftpEntry &child, const QString &path,
                                const QString &folder, Visited visited);
    // A queue line for what a recursive copy left out, and why.
    void skipped(const QString &name, TransferDirection direction, const QString &from, const QString &why);
    std::shared_ptr<TransferItem> begin(const QString &name, TransferDirection direction, const QString &from, const QString &to,
                                        std::function<QFuture<void>()> retry);
    void end(const std::shared_ptr<TransferItem> &item, const QFuture<void> &outcome);
    QFuture<void> tracked(const std::shared_ptr<TransferItem> &item, QFuture<void> work);
    // root: the real path of the folder the upload started from.
    QFuture<void> uploadDirWalk(std::shared_ptr<SftpPanelData> target, const QString &dir, const QString &parent,
                                std::shared_ptr<QSet<QString>> visited, const QString &root);

    TransferList m_items;
    std::function<void()> m_onChanged;
};

// Runs step(0..count-1) one after another on context. With stopOnFailure the first failure
// ends the run and fails the result; else failures are dropped and the run goes on.
QFuture<void> runInOrder(QObject *context, int count, std::function<QFuture<void>(int)> step, bool stopOnFailure);
