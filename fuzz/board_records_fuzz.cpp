// The stored board records ("saved_tasks" elements, "saved_projects" and "kanban_columns"
// elements), picked by the first byte: a card text through TaskItem::fromJsonString, a
// project, a column; what a reader gives must write back in a form that reads again.
#include "domain/models/kanban_column.h"
#include "domain/models/project.h"
#include "domain/models/task_item.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    switch (fuzz::takeSelector(data, size) % 3) {
    case 0: {
        const QString text = fuzz::textOf(data, size);
        return fuzz::readsBack<TaskItem>([&] { return TaskItem::fromJsonString(text); });
    }
    case 1: return fuzz::recordReadsBack<Project>(data, size);
    default: return fuzz::recordReadsBack<KanbanColumn>(data, size);
    }
}
