#include "presentation/screens/object_storage/object_storage_transfers.h"

#include <QPointer>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/object_storage/object_storage_support.h"

double ObjectStorageTransfer::progress() const {
    if (total < 1) return 0;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QString ObjectStorageTransfer::amount() const {
    if (total < 1) return ObjectStorage::fmtSize(done);
    return ObjectStorage::fmtSize(done) + QStringLiteral(" / ") + ObjectStorage::fmtSize(total);
}

void ObjectStorageTransfers::setExpanded(bool expanded) {
    m_expanded = expanded;
    emit changed();
}

void ObjectStorageTransfers::add(const ObjectStorageTransferPtr &transfer) {
    m_transfers.prepend(transfer);
    m_expanded = true;
    emit changed();
}

void ObjectStorageTransfers::clearFinished() {
    m_transfers.removeIf([](const ObjectStorageTransferPtr &t) { return t->status != ObjectStorageTransfer::Status::run; });
    emit changed();
}

void ObjectStorageTransfers::requestCancel(const ObjectStorageTransferPtr &transfer) {
    transfer->cancelRequested = true;
    emit changed();
}

int ObjectStorageTransfers::running() const {
    return int(std::count_if(m_transfers.begin(), m_transfers.end(),
                             [](const auto &t) { return t->status == ObjectStorageTransfer::Status::run; }));
}

int ObjectStorageTransfers::failed() const {
    return int(std::count_if(m_transfers.begin(), m_transfers.end(),
                             [](const auto &t) { return t->status == ObjectStorageTransfer::Status::err; }));
}

QString ObjectStorageTransfers::headerText() const {
    if (const int n = running()) return QString::number(n) + QLatin1Char(' ') + tr_("os_transfer_running");
    QString text = QString::number(m_transfers.size()) + QLatin1Char(' ') + tr_("os_transfer_done");
    if (const int n = failed()) text += QStringLiteral(" · ") + QString::number(n) + QLatin1Char(' ') + tr_("os_transfer_failed");
    return text;
}

QString ObjectStorageTransfers::failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const S3Exception &e) {
        return e.toString();
    } catch (...) {
        return displayMessage(std::current_exception());
    }
}

QFuture<void> ObjectStorageTransfers::runSeries(std::shared_ptr<S3Client> client, QList<Job> jobs) {
    auto done = async::startedPromise<void>();
    runNext(std::move(client), std::make_shared<QList<Job>>(std::move(jobs)), 0, done);
    return done->future();
}

void ObjectStorageTransfers::runNext(std::shared_ptr<S3Client> client, std::shared_ptr<QList<Job>> jobs, int index,
                                     std::shared_ptr<QPromise<void>> done) {
    if (index >= jobs->size()) return done->finish();
    const Job &job = (*jobs)[index];
    auto t = std::make_shared<ObjectStorageTransfer>();
    t->name = job.name;
    t->isUpload = job.isUpload;
    add(t);
    if (!job.refused.isEmpty()) {
        t->status = ObjectStorageTransfer::Status::err;
        t->error = job.refused;
        emit changed();
        return runNext(client, jobs, index + 1, done);
    }
    std::weak_ptr<ObjectStorageTransfer> weak = t;
    QPointer<ObjectStorageTransfers> self(this);
    QFuture<void> moved = job.run(
        *client,
        [weak] {
            const auto held = weak.lock();
            return held && held->cancelRequested;
        },
        [weak, self](qint64 bytes, qint64 total) {
            const auto held = weak.lock();
            if (!self || !held) return;
            held->done = bytes;
            held->total = total;
            emit self->changed();
        });
    async::ended(moved).then(this, [this, moved, t, client, jobs, index, done] {
        if (const auto e = async::errorOf(moved)) {
            t->status = ObjectStorageTransfer::Status::err;
            t->error = failureText(e);
        } else {
            t->status = t->cancelRequested ? ObjectStorageTransfer::Status::cancel : ObjectStorageTransfer::Status::ok;
        }
        emit changed();
        runNext(client, jobs, index + 1, done);
    });
}
