// A Postman Collection file as the REST client's import reads it: any bytes either read or fail
// with a ReadError; a file that reads imports into an in-memory workspace, and written out
// again by the export reads back to the same requests (name, method, URL, folder path and
// headers).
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

    // The import into an in-memory workspace: every draft a request, filed under its folder
    // path, every folder after its parent.
    auto [folders, requests] = importRecords(file.drafts);
    fuzz::require(requests.size() == file.drafts.size());
    const ApiCollection collection{QStringLiteral("c"), file.collectionName, std::nullopt, 0, ApiTime::epoch()};
    QHash<QString, qsizetype> folderAt;
    for (ApiFolder &f : folders) {
        fuzz::require(!f.parentFolderId || folderAt.contains(*f.parentFolderId));
        folderAt.insert(f.id, folderAt.size());
        f.collectionId = collection.id;
    }
    for (qsizetype i = 0; i < requests.size(); ++i) {
        ApiRequest &r = requests[i];
        QStringList path;
        for (std::optional<QString> id = r.folderId; id; id = folders[folderAt.value(*id)].parentFolderId) {
            fuzz::require(folderAt.contains(*id));
            path.prepend(folders[folderAt.value(*id)].name);
        }
        fuzz::require(path.join(QStringLiteral(" / ")) == file.drafts[i].folder);
        r.id = QStringLiteral("r%1").arg(i);
        r.collectionId = collection.id;
    }
    const Json written = collectionFile(collection, folders, requests);
    const File back = read(QByteArray::fromStdString(written.dump()));
    fuzz::require(back.collectionName == file.collectionName);
    fuzz::require(keysOf(back.drafts) == keysOf(file.drafts));
    return 0;
}
