#pragma once
// The rows of one remote folder as the path picker and the SFTP browser show them: a rounded
// badge (a folder icon on a tint of the primary colour, a file's icon on a neutral square), the
// name, the size under a file of at least 1 byte, and a chevron after a folder. Rows are
// painted, so a folder of thousands of entries lists at once; a click on a row emits
// entryClicked with its index in entries().
//
// RemoteEntryViews are the parts around the list that both hosts build alike: the connecting
// and failure pages, the scrolling path line and one listing over
// an SftpSession in the display order.
#include <QFuture>
#include <QList>
#include <QListView>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/app_exception.h"
#include "domain/services/ssh/sftp_packet.h"
#include "domain/services/ssh/ssh_exception.h"

class QLabel;
class QPushButton;
class RemoteEntryRows;
class SftpSession;
class SshClient;

class RemoteEntryList : public QListView {
    Q_OBJECT
public:
    struct Look {
        std::function<QString(const QString &name)> fileIcon; // Material icon of a file row
        bool openIconOnFiles = false; // an "open" mark at the end of file rows
        bool collapseFiles = false;   // file rows take no room; only their divider shows
    };
    static constexpr int kRowHeight = 56;

    explicit RemoteEntryList(Look look, QWidget *parent = nullptr);
    void setEntries(QList<SftpEntry> entries);
    const QList<SftpEntry> &entries() const { return m_entries; }
    const Look &look() const { return m_look; }
    // Where row `index` is drawn, in the viewport's coordinates.
    QRect rowRect(int index) const;

Q_SIGNALS:
    void entryClicked(int index);

private:
    Look m_look;
    QList<SftpEntry> m_entries;
    RemoteEntryRows *m_rows;
};

namespace RemoteEntryViews {

// `content` centred on a page with 32/24-pixel margins, at the full width (a long failure
// text wraps instead of being cut).
QWidget *centred(QWidget *content);
// A spinner over `text`, centred.
QWidget *connecting(const QString &text);
// The failure page: an icon, the error text (selectable) and a retry button, centred; below
// them "Forget this host key" (hidden), which the host shows for a changed host key refusal.
struct Failure {
    QWidget *page;
    QLabel *text;
    QPushButton *retry;
    QPushButton *forgetKey;
};
Failure failure(const QString &icon, int iconSize, const QString &retryText);
// The folder as one line of 13-pixel monospace text in `ink`, scrolling sideways; the label
// is the line's text.
QWidget *pathLine(const QColor &ink, QLabel **label);

// Lists `path` in the display order (RemoteEntries::sorted); `shown` runs on `context` with
// the entries, or none and the failure's text ("dibatalkan" when the listing was cancelled).
// Not cancelled by a later listing: the host decides which outcome it shows.
void listFolder(QObject *context, const std::shared_ptr<SftpSession> &sftp, const QString &path,
                std::function<void(std::optional<QList<SftpEntry>> entries, const QString &failure)> shown);

// The ended future's result, or the text form of its failure in `failure` ("dibatalkan" for
// a cancelled one).
template <typename T> std::optional<T> outcomeOf(QFuture<T> done, QString *failure);

} // namespace RemoteEntryViews

// Browsing one server folder by folder, as the path picker and the SFTP browser keep it: the
// connection, the folder shown with its entries, the way back, and the attempt and listing
// under way.
struct RemoteFolderWalk {
    std::shared_ptr<SshClient> client;
    std::shared_ptr<SftpSession> sftp;
    bool connecting = true;
    bool attemptRunning = false;
    QString error;
    std::optional<SshHostKeyChange> hostKeyChange; // the last attempt's changed host key refusal
    QString currentPath = QStringLiteral("/");
    QList<SftpEntry> entries;
    QStringList history{QStringLiteral("/")};
    bool loading = false;

    // Lists `path` over sftp (nothing without one): on success it is the folder shown and
    // `listed` runs (to hand the entries to the list), on failure the error reads failurePrefix
    // + the reason. `changed` runs when loading starts and when it ends. The answer is taken on
    // `context`, which owns this walk.
    void load(QObject *context, const QString &path, const QString &failurePrefix, const std::function<void()> &listed,
              const std::function<void()> &changed);
    // Drops the last folder of the history; false when it is the first.
    bool back();
};

template <typename T> std::optional<T> RemoteEntryViews::outcomeOf(QFuture<T> done, QString *failure) {
    try {
        done.waitForFinished();
        if (done.resultCount() > 0) return done.result();
        *failure = QStringLiteral("dibatalkan");
    } catch (...) {
        *failure = exceptionText(std::current_exception());
    }
    return std::nullopt;
}
