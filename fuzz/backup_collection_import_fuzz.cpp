// The backup screen's collection import: a selector byte picks what "api_requests" holds before
// the run (nothing, one record, a text that is not a list), the rest is the picked file's bytes.
// A file that imports appends exactly one collection and one record per request counted, every
// new request id distinct and under the new collection; a refused file writes nothing, except
// the collection record when a later step fails.
#include <QCoreApplication>
#include <set>
#include <string>

#include "domain/services/backup/backup_collection_import.h"
#include "fuzz_input.h"
#include "platform/preferences.h"

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "backup_collection_import_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool ready = [] {
        Preferences::setInstanceFile(fuzz::scratchFile("preferences.ini"));
        return true;
    }();
    (void)ready;
    return instance;
}

std::optional<QString> entry(Preferences &prefs, const char *key) { return prefs.getString(QString::fromLatin1(key)); }

qsizetype lengthOf(const std::optional<QString> &text) {
    if (!text) return 0;
    const Json j = Json::parse(text->toStdString(), nullptr, false);
    return j.is_array() ? qsizetype(j.size()) : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    (void)app();
    const uint8_t selector = fuzz::takeSelector(data, size);
    Preferences &prefs = Preferences::instance();
    prefs.remove(QStringLiteral("api_collections"));
    prefs.remove(QStringLiteral("api_requests"));
    if (selector % 3 == 1)
        prefs.setString(QStringLiteral("api_requests"), QStringLiteral(R"([{"id":"old","collectionId":"c","name":"n"}])"));
    else if (selector % 3 == 2)
        prefs.setString(QStringLiteral("api_requests"), QStringLiteral(R"({"not":"a list"})"));
    const auto requestsBefore = entry(prefs, "api_requests");

    // A clock that stands still: the running numbers alone must keep the ids apart.
    const BackupCollectionImport::MicrosClock still = [] { return qint64(1700000000000000); };
    try {
        const auto result = BackupCollectionImport::importInto(fuzz::bytesOf(data, size), prefs, still);
        const Json collections = Json::parse(entry(prefs, "api_collections")->toStdString());
        fuzz::require(collections.size() == 1 && collections[0]["id"] == result.collectionId.toStdString());
        fuzz::require(collections[0]["description"].is_string());
        const Json requests = Json::parse(entry(prefs, "api_requests")->toStdString());
        const qsizetype before = lengthOf(requestsBefore);
        fuzz::require(before >= 0 && qsizetype(requests.size()) == before + result.requests);
        std::set<std::string> ids;
        for (qsizetype i = before; i < qsizetype(requests.size()); ++i) {
            const Json &r = requests[size_t(i)];
            fuzz::require(r["collectionId"] == result.collectionId.toStdString() && r["folderId"].is_null());
            fuzz::require(r["headers"].is_string() && Json::accept(r["headers"].get<std::string>()));
            ids.insert(r["id"].get<std::string>());
        }
        fuzz::require(qsizetype(ids.size()) == qsizetype(result.requests));
    } catch (const BackupCollectionImport::InvalidCollection &) {
        fuzz::require(!entry(prefs, "api_collections") && entry(prefs, "api_requests") == requestsBefore);
    } catch (const AppException &) {
        // At most the collection record; the requests stay as they were.
        fuzz::require(lengthOf(entry(prefs, "api_collections")) <= 1);
        fuzz::require(entry(prefs, "api_requests") == requestsBefore);
    }
    return 0;
}
