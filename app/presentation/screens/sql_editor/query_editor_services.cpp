#include "presentation/screens/sql_editor/query_editor_services.h"

#include "core/utils/store_registry.h"
#include "presentation/providers/query_history_provider.h"

namespace SqlEditorServices {

QueryEditorCore::Services app() {
    QueryEditorCore::Services services;
    services.pool = &SessionPool::instance();
    services.recordHistory = [](const QueryHistoryRecord &r) {
        (void)stores<QueryHistoryProvider>().add(r.query, r.schema, r.success, r.durationMs, r.errorMsg, r.rowsAffected);
    };
    return services;
}

} // namespace SqlEditorServices
