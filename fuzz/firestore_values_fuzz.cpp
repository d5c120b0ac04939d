// The bytes as an answer of one of the Firebase endpoints the manager reads (the selector's
// low two bits: downloadAccount, listCollectionIds, a document page, runQuery) through the
// JSON reader, the value reading and the display text, and the display text back through the
// value building. Every double the display writes must read back (strtod) as the same double.
#include <cmath>
#include <cstdlib>
#include <string>

#include "domain/services/firebase/firebase_payloads.h"
#include "domain/services/firebase/firestore_values.h"
#include "fuzz_input.h"

namespace {

// Every double inside a read value, written as the display writes it, reads back the same.
void requireDoublesRoundTrip(const Json &plain) {
    if (plain.is_structured()) {
        for (const Json &e : plain) requireDoublesRoundTrip(e);
        return;
    }
    if (!plain.is_number_float()) return;
    const double d = plain.get<double>();
    const std::string written = FirestoreValues::displayDouble(d).toStdString();
    if (std::isnan(d)) {
        fuzz::require(written == "NaN");
        return;
    }
    fuzz::require(std::strtod(written.c_str(), nullptr) == d);
}

void document(const Json &doc) {
    if (doc.is_object() && doc.contains("fields") && doc["fields"].is_object())
        for (const auto &[k, v] : doc["fields"].items()) requireDoublesRoundTrip(FirestoreValues::_parseFsValue(v));
    (void)FirestoreValues::documentId(doc);
    const QString text = FirestoreValues::_formatFirestoreDocument(doc);
    try {
        const Json back = FirestoreValues::decode(text);
        fuzz::require(back.is_object());
        const Json built = FirestoreValues::_buildFirestoreDocument(back);
        fuzz::require(built.contains("fields") && built["fields"].size() == back.size());
    } catch (const AppException &) {
        // Only a double that JSON cannot carry makes the display text unreadable.
        fuzz::require(text.contains(QStringLiteral("NaN")) || text.contains(QStringLiteral("Infinity")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const Json answer = Json::parse(fuzz::bytesOf(data, size).toStdString(), nullptr, false);
    if (answer.is_discarded()) return 0;
    switch (selector & 3) {
    case 0:
        if (answer.is_object() && answer.contains("users") && answer["users"].is_array())
            for (const Json &user : answer["users"]) {
                const auto created = FirebasePayloads::userKey(user, "createdAt");
                const auto last = FirebasePayloads::userKey(user, "lastLoginAt");
                fuzz::require(!FirebasePayloads::userTime(created).isEmpty());
                // A strict order: never both before the other.
                fuzz::require(!(FirebasePayloads::userKeyBefore(created, last, true) &&
                                FirebasePayloads::userKeyBefore(last, created, true)));
            }
        break;
    case 1:
        if (answer.is_object() && answer.contains("collectionIds") && answer["collectionIds"].is_array())
            for (const Json &id : answer["collectionIds"]) (void)FirestoreValues::_buildFsValue(id);
        break;
    case 2:
        if (answer.is_object() && answer.contains("documents") && answer["documents"].is_array())
            for (const Json &doc : answer["documents"]) document(doc);
        break;
    default:
        if (answer.is_array())
            for (const Json &element : answer)
                if (element.is_object() && element.contains("document")) document(element["document"]);
        break;
    }
    return 0;
}
