// The saved-diagram library on outside bytes: the bytes stored as "diagrams_v1", read by
// `_readLibrary` (an unreadable text is kept aside and counts as empty), then every entry
// opened through `_loadJson`. An entry that does not read leaves the open diagram as it was.
#include "core/utils/app_exception.h"
#include "diagram_fuzz_support.h"
#include "fuzz_input.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    diagram_fuzz::app();
    const QString text = fuzz::textOf(data, size);
    Preferences &prefs = Preferences::instance();
    for (const QString &key : prefs.keys()) prefs.remove(key);
    prefs.setString(QString::fromLatin1(diagram::kLibraryKey), text);
    const diagram::Library lib = diagram::_readLibrary();
    if (lib.unreadable) {
        fuzz::require(lib.members.empty());
        fuzz::require(prefs.contains(QStringLiteral("diagrams_v1_unreadable_backup")));
    }
    DiagramEditorScreenState state(std::make_unique<diagram_fuzz::StillPlatform>());
    diagram::Node a;
    a.id = QStringLiteral("keep");
    a.size = {100, 60};
    state.doc.nodes = {a};
    for (const auto &[name, value] : lib.members.items()) {
        (void)name;
        if (!value.is_string()) continue;
        const auto doc = json::parse(QString::fromStdString(value.get<std::string>()));
        if (!doc || !doc->is_object()) continue;
        const diagram::Document before = state.doc;
        try {
            state._loadJson(*doc);
        } catch (const AppException &) {
            fuzz::require(state.doc == before);
        }
    }
    return 0;
}
