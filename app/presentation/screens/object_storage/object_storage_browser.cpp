#include "presentation/screens/object_storage/object_storage_browser.h"

#include "core/utils/async.h"
#include "presentation/screens/object_storage/object_storage_support.h"

ObjectStorageBrowser::ObjectStorageBrowser(QObject *parent) : QObject(parent) {
    listBucketsCall = [](S3Client &c) { return c.listBuckets(); };
    listCall = [](S3Client &c, const QString &bucket, const QString &prefix, const std::optional<QString> &token) {
        return c.list(bucket, prefix, token);
    };
}

ObjectStorageBrowser::~ObjectStorageBrowser() {
    // Aborted requests may end inside close(); they find their connection gone.
    ++m_connection;
    blockSignals(true);
    if (m_client) m_client->close();
}

void ObjectStorageBrowser::clearRemote() {
    m_buckets.clear();
    m_entries.clear();
    m_nextToken.reset();
    m_bucketName.clear();
    m_prefix.clear();
    m_error.clear();
    m_selection.clear();
}

void ObjectStorageBrowser::ended(quint64 connection) {
    if (connection == m_connection && m_running > 0) --m_running;
}

QFuture<void> ObjectStorageBrowser::connectTo(const S3Profile &profile) {
    const quint64 connection = ++m_connection; // first: the old requests end inside close()
    if (m_client) m_client->close();
    m_profile = profile;
    m_client = std::make_shared<S3Client>(profile);
    clearRemote();
    m_running = 1;
    emit changed();

    auto done = async::startedPromise<void>();
    QFuture<QList<S3Bucket>> listed = listBucketsCall(*m_client);
    async::ended(listed).then(this, [this, listed, connection, done, profile] {
        if (connection != m_connection) return done->finish();
        ended(connection);
        const QString defaultBucket = profile.defaultBucket.trimmed();
        QString open;
        try {
            m_buckets = async::take(listed);
            if (!defaultBucket.isEmpty())
                open = defaultBucket;
            else if (m_buckets.size() == 1)
                open = m_buckets.first().name;
        } catch (const S3Exception &) {
            // Credentials limited to one bucket may list that bucket though not the service.
            if (defaultBucket.isEmpty()) m_error = ObjectStorage::shownError(std::current_exception());
            open = defaultBucket;
        } catch (...) {
            m_error = ObjectStorage::shownError(std::current_exception());
        }
        emit changed();
        if (open.isEmpty()) return done->finish();
        async::ended(openBucket(open)).then(this, [done] { done->finish(); });
    });
    return done->future();
}

void ObjectStorageBrowser::forget() {
    ++m_connection;
    if (m_client) m_client->close();
    m_client.reset();
    m_profile.reset();
    m_running = 0;
    clearRemote();
    emit changed();
}

QFuture<void> ObjectStorageBrowser::openBucket(const QString &name) {
    m_bucketName = name;
    m_prefix.clear();
    m_selection.clear();
    m_entries.clear();
    m_nextToken.reset();
    return loadRemote();
}

void ObjectStorageBrowser::enterPrefix(const QString &prefix) {
    m_prefix = prefix;
    m_selection.clear();
    loadRemote();
}

void ObjectStorageBrowser::remoteUp() {
    if (m_bucketName.isEmpty()) return;
    if (!m_prefix.isEmpty()) return enterPrefix(ObjectStorage::parentPrefix(m_prefix));
    m_bucketName.clear();
    m_entries.clear();
    m_nextToken.reset();
    m_selection.clear();
    emit changed();
}

QFuture<void> ObjectStorageBrowser::loadRemote(bool append) {
    if (!m_client || m_bucketName.isEmpty()) return async::ready();
    if (append && !m_nextToken) return async::ready();
    started();
    if (!append) m_error.clear();
    emit changed();

    const quint64 connection = m_connection;
    const QString bucket = m_bucketName, prefix = m_prefix;
    const std::optional<QString> token = append ? m_nextToken : std::nullopt;
    QFuture<S3Listing> listed = listCall(*m_client, bucket, prefix, token);
    return async::ended(listed).then(this, [this, listed, connection, bucket, prefix, token, append] {
        if (connection != m_connection) return;
        ended(connection);
        const bool current = bucket == m_bucketName && prefix == m_prefix && (!append || token == m_nextToken);
        if (!current) return emit changed();
        try {
            S3Listing page = async::take(listed);
            if (append)
                m_entries.append(page.entries);
            else
                m_entries = std::move(page.entries);
            m_nextToken = page.nextToken;
        } catch (...) {
            m_error = ObjectStorage::shownError(std::current_exception());
        }
        emit changed();
    });
}

void ObjectStorageBrowser::setBuckets(QList<S3Bucket> buckets) {
    m_buckets = std::move(buckets);
    emit changed();
}

void ObjectStorageBrowser::toggle(const QString &key) {
    if (!m_selection.removeOne(key)) m_selection.append(key);
    emit changed();
}

void ObjectStorageBrowser::selectOnly(const QString &key) {
    m_selection = QStringList{key};
    emit changed();
}

void ObjectStorageBrowser::clearSelection() {
    m_selection.clear();
    emit changed();
}
