// The diagram editor's document reader on outside text: the bytes loaded as a document into an
// editor that already holds a few nodes (as a file, the library or the clipboard would), and
// the same bytes as the stored autosave read at start-up. A refused text must leave the open
// document, its settings and the selection as they were; an accepted one must write back to a
// text that reads back equal; an autosave that does not read must be kept under its backup key.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "diagram_fuzz_support.h"
#include "fuzz_input.h"
#include "platform/preferences.h"
#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

namespace {

void await(QFuture<void> future) {
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 5000) std::abort();
    }
}

diagram::Node box(const QString &id, double x) {
    diagram::Node n;
    n.id = id;
    n.pos = {x, 0};
    n.size = {100, 60};
    return n;
}

std::optional<diagram::Document> readable(const QString &text) {
    const auto doc = json::parse(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    try {
        return diagram::Document::read(*doc);
    } catch (const AppException &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    diagram_fuzz::app();
    const QString text = fuzz::textOf(data, size);

    DiagramEditorScreenState open(std::make_unique<diagram_fuzz::StillPlatform>());
    open.doc.nodes = {box("a", 0), box("b", 200), box("c", 400)};
    open.doc.edges = {diagram::Edge("e", "a", "b")};
    open.doc.name = "Before";
    open.doc.gridSize = 12;
    open.selectedIds = {"a", "c"};
    open.primaryId = "c";
    open.selectedEdgeId = "e";
    const diagram::Document before = open.doc;
    if (const auto parsed = json::parse(text)) {
        bool accepted = false;
        try {
            open._loadJson(*parsed);
            accepted = true;
        } catch (const AppException &) {}
        if (accepted) {
            const auto again = json::parse(json::dump(open._toJson()));
            fuzz::require(again && diagram::Document::read(*again) == open.doc);
        } else {
            fuzz::require(open.doc == before);
            fuzz::require(open.selectedIds == QStringList({"a", "c"}) && open.primaryId == "c" && open.selectedEdgeId == "e");
        }
    }

    Preferences &prefs = Preferences::instance();
    for (const QString &k : prefs.keys()) prefs.remove(k);
    prefs.setString(DiagramEditorScreenState::autosaveKey(), text);
    const QString storedText = prefs.getString(DiagramEditorScreenState::autosaveKey(), QString());
    DiagramEditorScreenState fresh(std::make_unique<diagram_fuzz::StillPlatform>());
    await(fresh.initState());
    const auto expected = readable(storedText);
    if (expected) {
        fuzz::require(fresh.doc == *expected);
    } else {
        fuzz::require(fresh.doc == diagram::Document());
        if (!storedText.isEmpty())
            fuzz::require(prefs.getString(DiagramEditorScreenState::autosaveKey() + QStringLiteral("_unreadable_backup")) == storedText);
    }
    return 0;
}
