#pragma once
// What the object storage screen does with files and objects: uploads and downloads through
// the transfer list, and the remote object actions (the row menu, properties, rename, share
// link, copy key, delete, new folder, new bucket). The screen's hooks call these.
//
// Every action takes the client, bucket, folder and local folder it needs when it starts and
// keeps to them while the user goes on browsing. Downloads refuse keys whose path would leave
// the local folder (S3KeyPaths); a rename onto an existing key asks first.
//
// Threading: GUI thread only; results continue on this object (a child of the screen), so
// nothing happens after the screen has gone.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/s3/s3_service.h"

class QMenu;
class QWidget;
class ObjectStorageBrowser;
class ObjectStorageTransfers;

// What the actions need of the screen (ObjectStorageScreen implements it).
class ObjectStorageActionHost {
public:
    virtual ~ObjectStorageActionHost() = default;
    virtual QWidget *hostWidget() = 0; // the parent of dialogs and menus
    virtual ObjectStorageBrowser *browser() const = 0;
    virtual const QString &localPath() const = 0;
    virtual void loadLocal() = 0;
    virtual void prompt(const QString &title, const QString &label, std::function<void(std::optional<QString>)> answered,
                        const QString &initial = {}) = 0;
    virtual void confirm(const QString &title, const QString &message, std::function<void(bool)> answered) = 0;
    virtual void toast(const QString &text, bool error = false) = 0;
};

class ObjectStorageActions : public QObject {
    Q_OBJECT
public:
    ObjectStorageActions(ObjectStorageActionHost *host, QObject *parent);

    ObjectStorageTransfers *transfers() const { return m_transfers; }

    // Transfers; each future ends after its series (at once when nothing was started).
    QFuture<void> uploadPaths(const QStringList &paths);
    void pickAndUpload();
    QFuture<void> downloadSelected();

    // The row menu: (value, text) in order, an empty value for the divider; files only get
    // share, rename and properties.
    static QList<QPair<QString, QString>> menuItems(const S3Entry &entry);
    // The entry under the only selected key (set by the secondary click) gets the menu.
    QMenu *remoteContextMenu(const QPoint &globalPos);
    void runMenuValue(const QString &value, const S3Entry &entry);

    // The rows of the properties dialog: (label, value), HEAD's headers as answered (empty when
    // it failed).
    static QList<QPair<QString, QString>> propertyRows(const S3Entry &entry, const S3Answers::Headers &headers);
    QFuture<void> showProperties(const S3Entry &entry);
    void renameRemote(const S3Entry &entry);
    void sharePresigned(const S3Entry &entry);
    // The link for `seconds`, copied to the clipboard.
    QString shareLink(const S3Entry &entry, qint64 seconds);
    void copyKey(const S3Entry &entry);

    // "Delete N objek?", or the folder warning with "\n\nN item" when a key is a folder.
    static QString deleteQuestion(const QStringList &keys);
    // Asks, then deletes; the future ends after the summary toast (at once without a yes).
    QFuture<void> deleteSelectedRemote();
    void newRemoteFolder();
    void newBucket();

    std::optional<S3Entry> entryOf(const QString &key) const;

private:
    ObjectStorageActionHost *m_screen;
    ObjectStorageTransfers *m_transfers;
};
