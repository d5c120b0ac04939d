#pragma once
// The query editor core's services in the running application: the shared session pool, the
// session factory for the editor's own connection, and the query history store.
#include "domain/services/sql_editor/query_editor_core.h"

namespace SqlEditorServices {

// History goes to the registry's QueryHistoryProvider, looked up when a run ends.
QueryEditorCore::Services app();

} // namespace SqlEditorServices
