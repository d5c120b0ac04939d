// The XML ".ncx" connection export: parseNcx, and every draft it gives turned into a profile
// that survives a JSON round trip. The same file with a DOCTYPE (entities declared) in front
// of its content is always refused, whatever follows.
#include "domain/models/connection_profile.h"
#include "domain/services/connections/navicat_import_service.h"
#include "fuzz_input.h"

namespace {

bool refused(const QString &text) {
    try {
        (void)NavicatImportService::parseNcx(text);
    } catch (const AppException &) {
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    try {
        for (const NavicatConnectionDraft &d : NavicatImportService::parseNcx(text)) {
            (void)d.typeLabel();
            if (d.supported) fuzz::requireProfileRoundTrip(NavicatImportService::toProfile(d));
        }
    } catch (const AppException &) {}

    // The doctype goes after an XML declaration, where one is, as a real file would have it.
    qsizetype at = 0;
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (end < 0) return 0;
        at = end + 2;
    }
    QString withDoctype = text;
    withDoctype.insert(at, QLatin1String("<!DOCTYPE c [<!ENTITY e \"v\">]>"));
    fuzz::require(refused(withDoctype));
    return 0;
}
