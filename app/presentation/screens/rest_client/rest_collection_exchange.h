#pragma once
// What takes a collection out of the REST client: sharing it by URL, the Postman file, the API
// documentation in four formats, the older Markdown and HTML pages, the mock-server entry, and
// the export of the whole workspace. Each document is made before its save dialog opens, is
// written through DurableFile where the user chose, and is reported only while `anchor` (the
// tile or the screen) is still there; a cancelled dialog ends silently. "Open" hands the saved
// file's URL to the desktop's default handler (UrlLauncher), never a shell.
#include <QFuture>
#include <QList>
#include <QString>

#include "domain/models/api_collection.h"
#include "domain/services/api_workspace/collection_share_service.h"
#include "domain/models/saved_response.h"

class ApiWorkspaceProvider;
class QWidget;

namespace RestCollectionExchange {

// The requests and folders the documentation exports and the mock server are given: every
// request of the collection in the store's order; the top-level folders, then the direct
// sub-folders of each.
QList<ApiRequest> docRequests(const ApiWorkspaceProvider &store, const QString &collectionId);
QList<ApiFolder> docFolders(const ApiWorkspaceProvider &store, const QString &collectionId);
// The saved responses of those requests, in storage order.
QList<SavedResponse> examplesOf(const QList<SavedResponse> &all, const QList<ApiRequest> &requests);

// The bundle (collection, every folder at every depth, every request, secrets replaced with
// variables). When something is replaced, the list of it comes first ("restShareReview") and
// Cancel ends the share with nothing sent; then the upload behind a progress card that cannot
// be dismissed and is always closed; then the result card, whose note names what was replaced
// (or that nothing was), or the "Failed to share" message.
QFuture<void> share(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection);
void showShareResult(QWidget *anchor, const QString &url, const QString &collectionName,
                     const QList<CollectionShareService::Replaced> &replaced);
// "login · header X-Auth → {{x_auth}}"
QString replacedText(const CollectionShareService::Replaced &replaced);
// The result card's note: what was replaced, the first ten by name, or that nothing was.
QString shareNote(const QList<CollectionShareService::Replaced> &replaced);

QFuture<void> exportPostman(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection);
// Asks for the format (RestApiDocFormatDialog), then writes RestApiDocService's document.
QFuture<void> exportApiDocs(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection);
// The older generator's page: Markdown, or HTML when `html` is set.
QFuture<void> exportDocumentation(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection, bool html);
QFuture<void> openMockServer(QWidget *anchor, ApiWorkspaceProvider &store, const ApiCollection &collection);

// Every collection and the saved responses, as one Postman file.
QFuture<void> exportAll(QWidget *anchor, ApiWorkspaceProvider &store, const QList<SavedResponse> &savedResponses);

} // namespace RestCollectionExchange
