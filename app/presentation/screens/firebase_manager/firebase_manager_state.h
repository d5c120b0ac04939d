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
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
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
    std::optional<QString> _selectedDocument;
    QList<Json> _authUsers;

signals:
    // The state changed: the screen redraws.
    void changed();
    // A snack bar's text.
    void message(const QString &text);

private:
    void dropClients();

    QPointer<QWidget> m_dialogParent;
    FirebaseEndpoints m_endpoints;
    StoredList<FirebaseProject> m_list;
    int m_connectGeneration = 0;
};
