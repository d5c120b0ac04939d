// The XML ".ncx" connection export: parseNcx, and every draft it gives turned into a profile.
#include "domain/models/connection_profile.h"
#include "domain/services/connections/navicat_import_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    try {
        for (const NavicatConnectionDraft &d : NavicatImportService::parseNcx(fuzz::textOf(data, size))) {
            (void)d.typeLabel();
            if (d.supported) (void)NavicatImportService::toProfile(d).toJson();
        }
    } catch (const AppException &) {}
    return 0;
}
