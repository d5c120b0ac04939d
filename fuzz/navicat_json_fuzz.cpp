// The JSON connection export, and parseText's choice between the two formats. Every profile
// an accepted file gives survives a JSON round trip.
#include "domain/models/connection_profile.h"
#include "domain/services/connections/navicat_import_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    try {
        for (const NavicatConnectionDraft &d : NavicatImportService::parseNavicatJson(text))
            if (d.supported) fuzz::requireProfileRoundTrip(NavicatImportService::toProfile(d));
    } catch (const AppException &) {}
    try {
        (void)NavicatImportService::parseText(text);
    } catch (const AppException &) {}
    return 0;
}
