// A Postman Collection file as the REST client's import reads it: any bytes either read or fail
// with a ReadError, and a file that reads, written out again by the export, reads back to the
// same requests (name, method, URL, folder path and headers).
#include <QHash>
#include <algorithm>

#include "domain/services/rest_client/postman_collection.h"
#include "fuzz_input.h"

namespace {

QStringList keysOf(const QList<PostmanCollection::Draft> &drafts) {
    QStringList keys;
    for (const auto &d : drafts) keys << QStringList{d.name, d.method, d.url, d.folder, d.headers}.join(QChar(0));
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace PostmanCollection;
    File file;
    try {
        file = read(fuzz::bytesOf(data, size));
    } catch (const ReadError &) {
        return 0;
    }
    for (const Draft &d : file.drafts) (void)d.bodyPreview();
    (void)environmentVariables(file.variables);

    // The records the import would make: one folder per distinct path prefix.
    ApiCollection collection{QStringLiteral("c"), file.collectionName, std::nullopt, 0, ApiTime::epoch()};
    QList<ApiFolder> folders;
    QList<ApiRequest> requests;
    QHash<QString, QString> folderIds;
    for (const Draft &d : file.drafts) {
        std::optional<QString> parent;
        if (!d.folder.isEmpty()) {
            QString prefix;
            bool top = true;
            for (const QString &part : d.folder.split(QStringLiteral(" / "))) {
                prefix = top ? part : prefix + QStringLiteral(" / ") + part;
                top = false;
                if (!folderIds.contains(prefix)) {
                    const QString id = QStringLiteral("f%1").arg(folders.size());
                    folders << ApiFolder{id, part, collection.id, parent};
                    folderIds.insert(prefix, id);
                }
                parent = folderIds.value(prefix);
            }
        }
        ApiRequest r;
        r.id = QStringLiteral("r%1").arg(requests.size());
        r.name = d.name;
        r.method = d.method;
        r.url = d.url;
        r.headers = d.headers;
        r.body = d.body;
        r.collectionId = collection.id;
        r.folderId = parent;
        requests << r;
    }
    const Json written = collectionFile(collection, folders, requests);
    const File back = read(QByteArray::fromStdString(written.dump()));
    fuzz::require(back.collectionName == file.collectionName);
    fuzz::require(keysOf(back.drafts) == keysOf(file.drafts));
    return 0;
}
