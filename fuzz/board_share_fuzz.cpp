// A downloaded board answer read as an import would: decode either fails with its message or
// gives a JSON object within the inflate cap; plan either refuses the board whole or builds
// every column and card, which then land in in-memory stores that append by id as the real
// ones do. A refused board adds nothing to either store; an accepted one adds one project, its
// columns and cards all carrying the new project's id, and reads back from its share text.
#include <QHash>
#include <QSet>

#include "domain/services/api_workspace/collection_share_service.h"
#include "domain/services/projects/board_share.h"
#include "fuzz_input.h"

namespace {
struct BoardShareFuzzStores {
    QList<Project> projects;
    QList<KanbanColumn> columns;
    QList<TaskItem> cards;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString answer = fuzz::textOf(data, size);
    BoardShareFuzzStores stores;
    Json board;
    try {
        board = BoardShare::decode(answer);
    } catch (const AppException &) {
        return 0;
    }
    fuzz::require(board.is_object());
    fuzz::require(board.dump().size() <= size_t(BoardShare::kMaxBytes));
    const BoardTime now{QDateTime(QDate(2026, 1, 2), QTime(3, 4)), 5};
    BoardShare::Imported imported;
    try {
        imported = BoardShare::plan(board, QStringLiteral("p1"), now);
    } catch (const AppException &) {
        fuzz::require(stores.projects.isEmpty() && stores.columns.isEmpty() && stores.cards.isEmpty());
        return 0;
    }
    stores.projects << imported.project;
    QSet<QString> ids;
    for (const KanbanColumn &c : imported.columns)
        if (!ids.contains(c.id)) {
            ids.insert(c.id);
            stores.columns << c;
        }
    QSet<QString> cardIds;
    for (const TaskItem &t : imported.cards)
        if (!cardIds.contains(t.id)) {
            cardIds.insert(t.id);
            stores.cards << t;
        }
    fuzz::require(imported.project.id == QStringLiteral("p1") && imported.project.name.endsWith(QStringLiteral(" (Imported)")));
    fuzz::require(imported.project.createdAt == now);
    for (const KanbanColumn &c : stores.columns) fuzz::require(c.projectId == QStringLiteral("p1") && c.id.startsWith(QStringLiteral("p1_")));
    for (const TaskItem &t : stores.cards) {
        fuzz::require(t.projectId == QStringLiteral("p1") && t.id.startsWith(QStringLiteral("p1_")));
        fuzz::require(!t.columnId || ids.contains(*t.columnId));
    }
    // What was imported shares and reads back.
    const Json again = BoardShare::decode(BoardShare::encode(BoardShare::boardJson(imported.project, imported.columns, imported.cards)));
    fuzz::require(BoardShare::hasBoardFormat(again));
    return 0;
}
