#pragma once
// The small values the file manager's screen and panels share: what a slot shows, and one
// entry of the transfer list.
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class SftpPanelData;

// What a manager slot shows: the connection picker, a server (SFTP or FTP) or the local disk.
enum class PanelMode { none, remote, local };

// One slot's value: data is present exactly in mode remote.
struct PanelState {
    PanelMode mode = PanelMode::none;
    std::shared_ptr<SftpPanelData> data;
};

enum class TransferDirection { upload, download };
// The answer to "a file of that name is there already".
enum class ReplaceAnswer { replace, skip, replaceAll, cancel };
enum class TransferStatus { inProgress, done, error };
// The kind of the manager's file clipboard: local paths, or remote entries with their panel.
enum class ClipKind { local, remote };

struct TransferItem {
    QString name;
    TransferDirection direction = TransferDirection::upload;
    QString from; // a panel's alias or "Lokal"
    QString to;
    TransferStatus status = TransferStatus::inProgress;
    QString error;
    std::function<QFuture<void>()> retry; // none: no retry; a rerun adds an entry of its own
    bool retryable() const { return status == TransferStatus::error && retry != nullptr; }
};

// The screen's transfer list, newest first. Entries are shared so the transfer that made one
// updates that very entry however the list shifts meanwhile.
using TransferList = QList<std::shared_ptr<TransferItem>>;
