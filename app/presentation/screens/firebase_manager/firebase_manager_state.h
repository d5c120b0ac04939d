#pragma once
// The one state of the Firebase manager: the saved projects and the connection to one of them,
// with the operations on both. The manager's widgets are built over it; this object holds no
// widget, so the operations are tested on their own.
//
// - The list: preference `firebase_projects_v1`, the JSON array of FirebaseProject::toJson in
//   the "encv1:" form (StoredList with protect). It is never stored in clear: when SecureStore
//   cannot protect, nothing is written and the import or delete reports that failure. A stored
//   value that cannot be read is kept under the backup key before any save.
// - A connection: the service-account credentials of the project's jsonString, a
//   FirebaseAuthClient for the three scopes and the three REST clients over it. Of two
//   overlapping connects the later wins; the earlier closes its own client and changes nothing.
// - Every continuation is tied to this object: a result that arrives after it is gone changes
//   nothing. Disposal closes the client.
// - The services: the users view (downloadAccount, first 1000, sorted by creation or last
//   login on request), the message sender (one FCM HTTP v1 send) and the Firestore browser of
//   the default database (root collections, pages of 20 with a stack of page tokens, one
//   field-filter query, create, save by PATCH without a mask, delete). Failures go out through
//   message() (red), successes through notice(); the failed listings keep their text in
//   _firestoreError. Request bodies are in firebase_payloads.h and firestore_values.h.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/firebase_project.h"
#include "domain/services/firebase/firebase_auth_client.h"
#include "domain/services/security/stored_list.h"

class QWidget;

class FirebaseManagerState : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kProjectsKey = "firebase_projects_v1";
    // `dialogParent` anchors the file dialog; `endpoints` is the token source's seam (tests).
    explicit FirebaseManagerState(QWidget *dialogParent = nullptr, FirebaseEndpoints endpoints = {}, QObject *parent = nullptr);
    ~FirebaseManagerState() override;

    QFuture<void> _loadSavedProjects();
    QFuture<void> _saveProjects();
    QFuture<void> _pickServiceAccount();
    QFuture<void> _connectToProject(const FirebaseProject &project);
    void _disconnect();
    QFuture<void> _deleteProject(const FirebaseProject &project);

    // The users view.
    QFuture<void> _loadAuthUsers();
    // Columns 3 (createdAt) and 4 (lastLoginAt) sort; the others do nothing.
    void _sortAuthUsers(int column, bool ascending);
    // The header's rule: a new column ascending, the sorted one the other way.
    void sortByHeader(int column);

    // The message sender.
    QFuture<void> _sendFcm();
    // True when a sender field holds text typed since the last send.
    bool senderHasTypedText() const;
    // The sender's texts as they are count as sent (a discard keeps them and asks no more).
    void markSenderSettled();

    // The Firestore browser.
    QString documentsRoot() const;
    QFuture<void> _loadRootCollections(const QString &projectId);
    QFuture<void> _loadDocuments(const QString &collectionId, bool isNextPage = false, bool isPrevPage = false,
                                 bool isRefresh = false);
    QFuture<void> _executeQuery();
    QFuture<void> _createDocument(const QString &documentId, const QString &jsonText);
    QFuture<void> _saveDocument();
    // Asks askDelete first; only a yes sends the delete.
    QFuture<void> _deleteDocument();
    void selectDocument(const Json &document);
    void startEditing();
    void cancelEditing();
    // The documents the quick filter lets through.
    QList<Json> filteredDocuments() const;
    int pageNumber() const { return int(_pageTokens.size()) + 1; }
    // True while the editor holds changes to the selected document.
    bool editorHasChanges() const;
    // Answers the delete confirmation for a document id (the screen shows the dialog).
    std::function<QFuture<bool>(const QString &documentId)> askDelete;

    // The fields of the manager's state.
    QList<FirebaseProject> _projects;
    std::optional<FirebaseProject> _selectedProject;
    std::shared_ptr<FirebaseAuthClient> _authClient;
    std::optional<FirebaseRestApi> _firestoreApi;
    std::optional<FirebaseRestApi> _identityToolkitApi;
    std::optional<FirebaseRestApi> _messagingApi;
    bool _connecting = false;
    std::optional<QString> _connectError;
    int _selectedService = 0; // 0 Firestore, 1 Authentication, 2 Cloud Messaging
    // The Firestore browser's and the users view's state, cleared by a connect or disconnect.
    QList<QString> _collections;
    QList<Json> _documents;
    std::optional<QString> _selectedCollection;
    std::optional<Json> _selectedDocument;
    bool _loadingFirestore = false;
    std::optional<QString> _firestoreError;
    bool _editingDocument = false;
    std::optional<QString> _nextPageToken;
    QList<QString> _pageTokens; // a stack: the tokens of pages 2 up to the current page
    bool _queryActive = false;
    QString _queryOperator = QStringLiteral("EQUAL");
    QString _quickFilter;
    // The texts of the screen's editors, which write through on every change.
    QString _documentEditorController;
    QString _queryFieldController;
    QString _queryValueController;
    QList<Json> _authUsers;
    bool _loadingUsers = false;
    std::optional<int> _usersSortColumn;
    bool _usersSortAscending = true;
    QString _fcmTargetController;
    QString _fcmTitleController;
    QString _fcmBodyController;
    QString _fcmDataController = QStringLiteral("{\n  \n}");
    bool _sendingFcm = false;

signals:
    // The state changed: the screen redraws.
    void changed();
    // A red snack bar's text.
    void message(const QString &text);
    // A snack bar of success.
    void notice(const QString &text);

private:
    void dropClients();
    // A failed write: the red snack with the key's text and the error's, the flag cleared.
    void writeFailed(const char *key, const QString &text);
    // The document of a JSON object's text, or none after writeFailed.
    std::optional<Json> documentFrom(const QString &jsonText, const char *failKey);
    // The end of a create, save or delete: `succeeded`, then page 1 again; or writeFailed.
    QFuture<void> afterWrite(QFuture<Json> sent, const char *failKey, std::function<void()> succeeded);

    QPointer<QWidget> m_dialogParent;
    FirebaseEndpoints m_endpoints;
    StoredList<FirebaseProject> m_list;
    int m_connectGeneration = 0;
    QStringList m_sentForm; // the sender's texts at the last send
};
