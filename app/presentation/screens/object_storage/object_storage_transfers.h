#pragma once
// The transfers of the object storage screen: one record per file moved, newest first, and the
// series that run them. A series runs its files strictly one after another on the client it was
// given, so it keeps to the account, bucket, folder and local folder it started with; separate
// series run side by side and interleave in the list. Finished records stay until clearFinished.
//
// Threading: GUI thread only; results continue on this object, so nothing happens after it
// (the screen) has gone: the series then stops.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "domain/services/s3/s3_service.h"

struct ObjectStorageTransfer {
    enum class Status { run, ok, cancel, err };
    QString name; // the key's last segment
    bool isUpload = false;
    qint64 done = 0;
    qint64 total = 0; // 0 until the client reports one
    Status status = Status::run;
    QString error;
    bool cancelRequested = false;
    // done / total within 0..1; 0 without a total.
    double progress() const;
    // "512 B", or "512 B / 2.0 KB" once a total is known.
    QString amount() const;
};
using ObjectStorageTransferPtr = std::shared_ptr<ObjectStorageTransfer>;

class ObjectStorageTransfers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<ObjectStorageTransferPtr> &transfers() const { return m_transfers; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // At the front; opens the list.
    void add(const ObjectStorageTransferPtr &transfer);
    // Every transfer that is not running.
    void clearFinished();
    void requestCancel(const ObjectStorageTransferPtr &transfer);
    int running() const;
    int failed() const;
    // "N transfers running", or "N transfers finished" and " · N failed".
    QString headerText() const;

    // One file of a series: what it is called and how it moves. `refused`, when set, ends the
    // transfer as failed with that text and sends nothing.
    struct Job {
        QString name;
        bool isUpload = false;
        QString refused;
        std::function<QFuture<void>(S3Client &, S3Client::CancelQuery, S3Client::Progress)> run;
    };
    // Runs the jobs in order; the future ends after the last one (or when this object goes).
    QFuture<void> runSeries(std::shared_ptr<S3Client> client, QList<Job> jobs);

    // How a failure shows in a row: an S3Exception as its message and hint, anything else as
    // its own text.
    static QString failureText(std::exception_ptr error);

signals:
    void changed();

private:
    void runNext(std::shared_ptr<S3Client> client, std::shared_ptr<QList<Job>> jobs, int index,
                 std::shared_ptr<QPromise<void>> done);

    QList<ObjectStorageTransferPtr> m_transfers;
    bool m_expanded = false;
};
