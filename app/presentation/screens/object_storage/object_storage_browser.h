#pragma once
// The remote half of the object storage screen without a widget: the selected account, its
// client, the bucket list, the open bucket and folder, the loaded pages and the selection.
// The screen draws what this holds and rebuilds on changed().
//
// A listing applies its result only while the account (the connection it was started on),
// bucket and folder are still the current ones, and an appended page only while the
// continuation token it asked with is still the next one; anything else is dropped, so a slow
// page of folder A never shows under folder B. `loading` stays on while any request of the
// current connection runs.
//
// Threading: GUI thread only; results continue on this object, so nothing happens after it
// has gone. Closing (a new connection, deleteLater) aborts the old client's requests.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/s3_profile.h"
#include "domain/services/s3/s3_service.h"

class ObjectStorageBrowser : public QObject {
    Q_OBJECT
public:
    explicit ObjectStorageBrowser(QObject *parent = nullptr);
    ~ObjectStorageBrowser() override;

    const std::optional<S3Profile> &profile() const { return m_profile; }
    S3Client *client() const { return m_client.get(); }
    // The client for work that keeps to this account after the user switched (transfers, a
    // bulk delete); a later connection closes it, aborting what it has under way.
    std::shared_ptr<S3Client> sharedClient() const { return m_client; }
    const QList<S3Bucket> &buckets() const { return m_buckets; }
    const QString &bucketName() const { return m_bucketName; }
    const QString &prefix() const { return m_prefix; }
    const QList<S3Entry> &entries() const { return m_entries; }
    const std::optional<QString> &nextToken() const { return m_nextToken; }
    bool loading() const { return m_running > 0; }
    const QString &error() const { return m_error; }
    const QStringList &selection() const { return m_selection; }

    // Closes the old client first; lists the buckets, then opens the default bucket (also when
    // the list is refused) or the only bucket listed.
    QFuture<void> connectTo(const S3Profile &profile);
    // Forgets the account: the client closed, everything emptied.
    void forget();
    QFuture<void> openBucket(const QString &name);
    void enterPrefix(const QString &prefix);
    // The folder above, or back to the bucket list as loaded before (no request).
    void remoteUp();
    // The first page of the current folder, or the next one with `append`.
    QFuture<void> loadRemote(bool append = false);

    // The bucket list as asked again (after a bucket was made).
    void setBuckets(QList<S3Bucket> buckets);

    void toggle(const QString &key);
    void selectOnly(const QString &key);
    void clearSelection();

    // Seams for the tests: the requests as the client would make them.
    std::function<QFuture<QList<S3Bucket>>(S3Client &)> listBucketsCall;
    std::function<QFuture<S3Listing>(S3Client &, const QString &bucket, const QString &prefix,
                                     const std::optional<QString> &token)>
        listCall;

signals:
    void changed();

private:
    void started() { ++m_running; }
    void clearRemote(); // buckets, bucket, folder, pages, error and selection
    void ended(quint64 connection);

    std::optional<S3Profile> m_profile;
    std::shared_ptr<S3Client> m_client;
    quint64 m_connection = 0; // the current connection's number
    QList<S3Bucket> m_buckets;
    QString m_bucketName;
    QString m_prefix;
    QList<S3Entry> m_entries;
    std::optional<QString> m_nextToken;
    int m_running = 0;
    QString m_error;
    QStringList m_selection;
};
