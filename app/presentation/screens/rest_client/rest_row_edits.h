#pragma once
// What the request editors do to the active tab's rows, free of widgets: the query text kept
// in step with the parameter rows, the two imports from the URL, row removal, bulk edit and
// the authentication tab's apply actions.
#include <QString>
#include <functional>
#include <optional>

#include "presentation/screens/rest_client/rest_tab_snapshot.h"

class RestClientState;

namespace RestRowEdits {

// The URL editor's text rewritten from the enabled parameter rows with a key; caret at the end.
void syncParamsToUrl(RestClientState &state);
// The URL's query parameters whose names no row has, inserted before the last row.
bool importFromUrl(RestClientState &state);
// With no parameter row holding a key: the rows become the URL's query parameters plus one
// empty row. False when nothing changed.
bool autoImportParams(RestClientState &state);

// Releases the row (its editors go with it); an emptied list gets one empty row.
void removeRow(FormRows &rows, int index);
void appendEmptyRow(FormRows &rows);

// The bulk-edit text of the form rows with a key, switched off or not.
QString bulkEditText(const FormRows &rows);
// Every row replaced by one switched-on Text row per parsed line, then an empty row.
void applyBulkEdit(FormRows &rows, const QString &text);

// The first row whose trimmed, lower-cased key is the lower-cased name takes the name and the
// value (its enabled flag stays); otherwise a new row goes on top.
void writeRow(FormRows &rows, const QString &name, const QString &value);

struct Applied {
    bool toHeaders = true;
    QString name;
    std::optional<QString> message; // "✓ name applied to …", when the kind shows one
};
// Microseconds since the epoch.
using Clock = std::function<qint64()>;
qint64 nowMicros();
// The apply action of the active tab's kind; none when its condition is not met. `replace`
// fills {{name}} variables where the OAuth 1.0 signature needs the request as sent.
std::optional<Applied> applyAuth(RestClientState &state, const std::function<QString(const QString &)> &replace,
                                 const Clock &now = &nowMicros);

} // namespace RestRowEdits
