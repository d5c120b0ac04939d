#pragma once
// The first documentation writer of the API workspace, still offered beside RestApiDocService:
// a Markdown document with a table of contents and collapsible examples, and an HTML page with
// a search field, cards that open and close and copy buttons. Static, synchronous, pure.
//
// It knows only the shapes the Postman import writes: headers from a JSON list of rows (the
// object form gives none), a body from a body object with a mode (or a text that is not JSON).
// Only the root and the top-level folders are written; sub-folders and their requests are
// left out, though counted. The method is written and compared as stored.
//
// The page escapes every text of the collection with RestApiDocService::_esc and runs no
// script built from it: its handlers are bound by the page's own script, which reads ids from
// data attributes.
#include <QDateTime>
#include <QList>
#include <QString>

#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"

class ApiDocGenerator {
public:
    static QString generateMarkdown(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                    const QList<ApiFolder> &folders, const QList<ApiRequest> &requests,
                                    const QDateTime &now = QDateTime::currentDateTime());
    static QString generate(const ApiCollection &collection, const QList<SavedResponse> &examples,
                            const QList<ApiFolder> &folders, const QList<ApiRequest> &requests,
                            const QDateTime &now = QDateTime::currentDateTime());

    // The table-of-contents link of a request: method, a space and the name, lower-cased,
    // without characters other than letters, digits, "_", white space and "-", spaces as "-".
    static QString _anchor(const QString &method, const QString &name);
    static QString _methodColor(const QString &method);
};
