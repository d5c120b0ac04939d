#include "presentation/screens/firebase_manager/firebase_manager_state.h"

#include <QDebug>
#include <QFile>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <QWidget>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/firebase/firebase_payloads.h"
#include "domain/services/firebase/firestore_values.h"
#include "presentation/widgets/file_picker.h"

namespace {

const QString kLoadFailed = QStringLiteral("Failed to load projects: ");

// The project of an imported file's text; fails with the message the snack bar shows.
FirebaseProject projectOf(const QByteArray &bytes) {
    const Json o = Json::parse(bytes.toStdString(), nullptr, false);
    if (o.is_discarded()) throw AppException(QStringLiteral("The file is not JSON."));
    if (!o.is_object()) throw AppException(QStringLiteral("The file holds no JSON object."));
    if (!o.contains("project_id") || !o.contains("client_email"))
        throw AppException(QStringLiteral("Invalid Service Account JSON. Missing project_id or client_email."));
    for (const char *key : {"project_id", "client_email"})
        if (!o.at(key).is_string()) throw AppException(QStringLiteral("\"%1\" is not text.").arg(QLatin1String(key)));
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), QString::fromStdString(o.at("project_id").get<std::string>()),
            QString::fromStdString(o.at("client_email").get<std::string>()), QString::fromUtf8(bytes)};
}

} // namespace

FirebaseManagerState::FirebaseManagerState(QWidget *dialogParent, FirebaseEndpoints endpoints, QObject *parent)
    : QObject(parent), m_dialogParent(dialogParent), m_endpoints(std::move(endpoints)),
      m_list({.key = QString::fromLatin1(kProjectsKey), .storeName = QStringLiteral("FirebaseManager"), .protect = true,
              .revealFailedLog = kLoadFailed},
             [](const FirebaseProject &p) { return p.toJson(); }, &FirebaseProject::fromJson) {
    m_sentForm = {_fcmTargetController, _fcmTitleController, _fcmBodyController, _fcmDataController};
}

FirebaseManagerState::~FirebaseManagerState() {
    if (_authClient) _authClient->close();
}

QFuture<void> FirebaseManagerState::_loadSavedProjects() {
    return m_list.load().then(this, [this](const StoredListLoad<FirebaseProject> &r) {
        if (r.state == StoredListState::Unreadable) {
            // The value stays as it was; a copy is kept under the backup key before any save.
            qDebug().noquote() << kLoadFailed + QStringLiteral("the stored list cannot be read (kept under ") + r.backupKey +
                                      QStringLiteral(")");
            return;
        }
        _projects = r.items;
        emit changed();
    });
}

QFuture<void> FirebaseManagerState::_saveProjects() { return m_list.save(_projects); }

QFuture<void> FirebaseManagerState::_pickServiceAccount() {
    FilePicker::Options options;
    options.filter = QStringLiteral("JSON (*.json)");
    return FilePicker::openFile(m_dialogParent, QStringLiteral("Service Account JSON"), options)
        .then(this,
              [this](const std::optional<QString> &path) -> QFuture<void> {
                  if (!path || path->isEmpty()) return async::ready();
                  const auto fail = [this](const QString &text) {
                      emit message(tr_("fb_error_importing_json") + QStringLiteral(": ") + text);
                  };
                  FirebaseProject project;
                  try {
                      QFile file(*path);
                      if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
                      project = projectOf(file.readAll());
                  } catch (const AppException &e) {
                      fail(e.message());
                      return async::ready();
                  }
                  _projects.append(project);
                  emit changed();
                  QFuture<void> saved = _saveProjects();
                  return async::ended(saved).then(this, [this, saved, project, fail] {
                      try {
                          QFuture<void>(saved).waitForFinished();
                      } catch (...) {
                          // Nothing was written (never the key in clear): the list stays as stored.
                          _projects.removeIf([&](const FirebaseProject &p) { return p.id == project.id; });
                          emit changed();
                          fail(displayMessage(std::current_exception()));
                          return;
                      }
                      (void)_connectToProject(project);
                  });
              })
        .unwrap();
}

QFuture<void> FirebaseManagerState::_connectToProject(const FirebaseProject &project) {
    const int generation = ++m_connectGeneration;
    _connecting = true;
    _connectError.reset();
    _selectedProject = project;
    _collections.clear();
    _documents.clear();
    _selectedCollection.reset();
    _selectedDocument.reset();
    _editingDocument = false;
    _authUsers.clear();
    _selectedService = 0;
    emit changed();
    const auto failed = [this, generation](const QString &text) {
        if (generation != m_connectGeneration) return;
        _connectError = text;
        _selectedProject.reset();
        dropClients();
        _connecting = false;
        emit changed();
    };
    ServiceAccountCredentials credentials;
    try {
        credentials = ServiceAccounts::fromJsonString(project.jsonString);
    } catch (const AppException &e) {
        failed(e.message());
        return async::ready();
    }
    if (_authClient) {
        _authClient->close();
        dropClients();
    }
    return FirebaseAuthClient::obtain(credentials, ServiceAccounts::firebaseScopes(), m_endpoints)
        .then(this, [this, generation, failed](QFuture<std::shared_ptr<FirebaseAuthClient>> done) -> QFuture<void> {
            std::shared_ptr<FirebaseAuthClient> client;
            try {
                client = done.result();
            } catch (...) {
                failed(displayMessage(std::current_exception()));
                return async::ready();
            }
            if (generation != m_connectGeneration) {
                // A later connect has started: this one closes its own client and changes nothing.
                client->close();
                return async::ready();
            }
            _authClient = client;
            _firestoreApi = FirebaseRestApi::firestore(client);
            _identityToolkitApi = FirebaseRestApi::identityToolkit(client);
            _messagingApi = FirebaseRestApi::messaging(client);
            _connecting = false;
            emit changed();
            return _loadRootCollections(_selectedProject->projectId);
        })
        .unwrap();
}

void FirebaseManagerState::dropClients() {
    _authClient.reset();
    _firestoreApi.reset();
    _identityToolkitApi.reset();
    _messagingApi.reset();
}

void FirebaseManagerState::_disconnect() {
    _selectedProject.reset();
    if (_authClient) _authClient->close();
    dropClients();
    _collections.clear();
    _documents.clear();
    _selectedCollection.reset();
    _selectedDocument.reset();
    _authUsers.clear();
    emit changed();
}

QFuture<void> FirebaseManagerState::_deleteProject(const FirebaseProject &project) {
    if (_selectedProject && _selectedProject->id == project.id) _disconnect();
    QList<std::pair<qsizetype, FirebaseProject>> removed;
    for (qsizetype i = 0; i < _projects.size(); ++i)
        if (_projects[i].id == project.id) removed.append({i, _projects[i]});
    _projects.removeIf([&](const FirebaseProject &p) { return p.id == project.id; });
    emit changed();
    QFuture<void> saved = _saveProjects();
    return async::ended(saved).then(this, [this, saved, removed] {
        try {
            QFuture<void>(saved).waitForFinished();
        } catch (...) {
            // Nothing was written: the list in memory stays what the store holds.
            for (const auto &[index, p] : removed) _projects.insert(std::min(index, _projects.size()), p);
            emit message(displayMessage(std::current_exception()));
            emit changed();
        }
    });
}

// ---- the users view ----

QFuture<void> FirebaseManagerState::_loadAuthUsers() {
    if (!_identityToolkitApi) return async::ready();
    _loadingUsers = true;
    _authUsers.clear();
    emit changed();
    return _identityToolkitApi->send("POST", QStringLiteral("downloadAccount"), std::optional<Json>(FirebasePayloads::downloadAccountBody()))
        .then(this, [this](QFuture<Json> done) {
            try {
                const Json answer = done.result();
                QList<Json> users;
                if (answer.is_object() && answer.contains("users") && answer["users"].is_array())
                    for (const Json &u : answer["users"]) users.append(u);
                _authUsers = users;
            } catch (...) {
                emit message(tr_("fb_failed_to_load_users") + QStringLiteral(": ") + displayMessage(std::current_exception()));
            }
            _loadingUsers = false;
            emit changed();
        });
}

void FirebaseManagerState::_sortAuthUsers(int column, bool ascending) {
    const char *key = column == 3 ? "createdAt" : column == 4 ? "lastLoginAt" : nullptr;
    if (!key) return;
    _usersSortColumn = column;
    _usersSortAscending = ascending;
    std::stable_sort(_authUsers.begin(), _authUsers.end(), [key, ascending](const Json &a, const Json &b) {
        return FirebasePayloads::userKeyBefore(FirebasePayloads::userKey(a, key), FirebasePayloads::userKey(b, key), ascending);
    });
    emit changed();
}

void FirebaseManagerState::sortByHeader(int column) {
    _sortAuthUsers(column, _usersSortColumn == column ? !_usersSortAscending : true);
}

// ---- the message sender ----

bool FirebaseManagerState::senderHasTypedText() const {
    return QStringList{_fcmTargetController, _fcmTitleController, _fcmBodyController, _fcmDataController} != m_sentForm;
}

void FirebaseManagerState::markSenderSettled() {
    m_sentForm = {_fcmTargetController, _fcmTitleController, _fcmBodyController, _fcmDataController};
}

QFuture<void> FirebaseManagerState::_sendFcm() {
    if (!_messagingApi || !_selectedProject) return async::ready();
    if (_fcmTargetController.trimmed().isEmpty()) return async::ready();
    _sendingFcm = true;
    emit changed();
    markSenderSettled();
    const Json body = FirebasePayloads::fcmMessage(_fcmTargetController, _fcmTitleController, _fcmBodyController, _fcmDataController);
    return _messagingApi->send("POST", FirebasePayloads::fcmSendPath(_selectedProject->projectId), std::optional<Json>(body))
        .then(this, [this](QFuture<Json> done) {
            try {
                done.waitForFinished();
                emit notice(tr_("fb_push_sent"));
            } catch (...) {
                emit message(tr_("fb_failed_to_send_fcm") + QStringLiteral(": ") + displayMessage(std::current_exception()));
            }
            _sendingFcm = false;
            emit changed();
        });
}

// ---- the Firestore browser ----

QString FirebaseManagerState::documentsRoot() const {
    return QStringLiteral("projects/") + (_selectedProject ? _selectedProject->projectId : QString()) +
           QStringLiteral("/databases/(default)/documents");
}

QFuture<void> FirebaseManagerState::_loadRootCollections(const QString &projectId) {
    if (!_firestoreApi) return async::ready();
    _loadingFirestore = true;
    _firestoreError.reset();
    _collections.clear();
    _selectedCollection.reset();
    _documents.clear();
    _selectedDocument.reset();
    emit changed();
    const QString root = QStringLiteral("projects/") + projectId + QStringLiteral("/databases/(default)/documents");
    return _firestoreApi->send("POST", QStringLiteral("v1/") + root + QStringLiteral(":listCollectionIds"), std::optional<Json>(Json::object()))
        .then(this, [this](QFuture<Json> done) {
            try {
                const Json answer = done.result();
                QList<QString> ids;
                if (answer.is_object() && answer.contains("collectionIds") && answer["collectionIds"].is_array())
                    for (const Json &id : answer["collectionIds"])
                        if (id.is_string()) ids.append(QString::fromStdString(id.get<std::string>()));
                _collections = ids;
            } catch (...) {
                _firestoreError = QStringLiteral("Failed to load collections: ") + displayMessage(std::current_exception());
            }
            _loadingFirestore = false;
            emit changed();
        });
}

QFuture<void> FirebaseManagerState::_loadDocuments(const QString &collectionId, bool isNextPage, bool isPrevPage, bool isRefresh) {
    if (!_firestoreApi || !_selectedProject) return async::ready();
    if (isRefresh || (!isNextPage && !isPrevPage)) {
        _pageTokens.clear();
        _nextPageToken.reset();
    }
    std::optional<QString> token;
    if (isNextPage && _nextPageToken) {
        _pageTokens.append(*_nextPageToken);
        token = *_nextPageToken;
    } else if (isPrevPage && !_pageTokens.isEmpty()) {
        _pageTokens.removeLast();
        if (!_pageTokens.isEmpty()) token = _pageTokens.last();
    }
    _selectedCollection = collectionId;
    _loadingFirestore = true;
    _firestoreError.reset();
    _documents.clear();
    _selectedDocument.reset();
    _editingDocument = false;
    _queryActive = false;
    emit changed();
    QString path = QStringLiteral("v1/") + documentsRoot() + QStringLiteral("/") + collectionId + QStringLiteral("?pageSize=20");
    if (token) path += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(*token));
    return _firestoreApi->send("GET", path).then(this, [this](QFuture<Json> done) {
        try {
            const Json answer = done.result();
            QList<Json> documents;
            if (answer.is_object() && answer.contains("documents") && answer["documents"].is_array())
                for (const Json &d : answer["documents"]) documents.append(d);
            _documents = documents;
            _nextPageToken.reset();
            if (answer.is_object() && answer.contains("nextPageToken") && answer["nextPageToken"].is_string())
                _nextPageToken = QString::fromStdString(answer["nextPageToken"].get<std::string>());
        } catch (...) {
            _firestoreError = QStringLiteral("Failed to load documents: ") + displayMessage(std::current_exception());
        }
        _loadingFirestore = false;
        emit changed();
    });
}

QFuture<void> FirebaseManagerState::_executeQuery() {
    if (!_firestoreApi || !_selectedProject || !_selectedCollection) return async::ready();
    const QString field = _queryFieldController.trimmed();
    const QString valueText = _queryValueController.trimmed();
    if (field.isEmpty() || valueText.isEmpty()) {
        _queryActive = false;
        emit changed();
        return _loadDocuments(*_selectedCollection);
    }
    _loadingFirestore = true;
    _documents.clear();
    _selectedDocument.reset();
    _editingDocument = false;
    _queryActive = true;
    emit changed();
    const Json value = FirestoreValues::_buildFsValue(FirestoreValues::queryValue(valueText));
    const auto fail = [this](const QString &text) {
        emit message(tr_("fb_query_error") + QStringLiteral(": ") + text);
        _loadingFirestore = false;
        emit changed();
    };
    if (value.contains("doubleValue") && !std::isfinite(value["doubleValue"].get<double>())) {
        // JSON has no NaN or Infinity: nothing is sent.
        fail(QStringLiteral("%1 cannot be sent as a JSON number.").arg(valueText));
        return async::ready();
    }
    const Json body = FirestoreValues::runQueryBody(*_selectedCollection, field, _queryOperator, value);
    return _firestoreApi->send("POST", QStringLiteral("v1/") + documentsRoot() + QStringLiteral(":runQuery"), std::optional<Json>(body))
        .then(this, [this, fail](QFuture<Json> done) {
            try {
                const Json answer = done.result();
                QList<Json> documents;
                if (answer.is_array())
                    for (const Json &element : answer)
                        if (element.is_object() && element.contains("document")) documents.append(element["document"]);
                _documents = documents;
            } catch (...) {
                fail(displayMessage(std::current_exception()));
                return;
            }
            _loadingFirestore = false;
            emit changed();
        });
}

void FirebaseManagerState::writeFailed(const char *key, const QString &text) {
    emit message(tr_(key) + QStringLiteral(": ") + text);
    _loadingFirestore = false;
    emit changed();
}

std::optional<Json> FirebaseManagerState::documentFrom(const QString &jsonText, const char *failKey) {
    try {
        return FirestoreValues::_buildFirestoreDocument(FirestoreValues::decode(jsonText));
    } catch (const AppException &e) {
        writeFailed(failKey, e.message());
        return std::nullopt;
    }
}

QFuture<void> FirebaseManagerState::afterWrite(QFuture<Json> sent, const char *failKey, std::function<void()> succeeded) {
    return sent
        .then(this,
              [this, failKey, succeeded](QFuture<Json> done) -> QFuture<void> {
                  try {
                      done.waitForFinished();
                  } catch (...) {
                      writeFailed(failKey, displayMessage(std::current_exception()));
                      return async::ready();
                  }
                  succeeded();
                  // Page 1 again: the reload clears the selection, the editing and the query.
                  if (!_selectedCollection) return async::ready();
                  return _loadDocuments(*_selectedCollection);
              })
        .unwrap();
}

QFuture<void> FirebaseManagerState::_createDocument(const QString &documentId, const QString &jsonText) {
    if (!_firestoreApi || !_selectedCollection) return async::ready();
    const std::optional<Json> document = documentFrom(jsonText, "fb_failed_to_create");
    if (!document) return async::ready();
    _loadingFirestore = true;
    emit changed();
    const QString parent = QStringLiteral("v1/") + documentsRoot() + QStringLiteral("/") + *_selectedCollection;
    QFuture<Json> sent = documentId.isEmpty() ? _firestoreApi->send("POST", parent, document)
                                              : _firestoreApi->send("PATCH", parent + QStringLiteral("/") + documentId, document);
    return afterWrite(sent, "fb_failed_to_create", [this] { emit notice(tr_("fb_document_created")); });
}

QFuture<void> FirebaseManagerState::_saveDocument() {
    if (!_firestoreApi || !_selectedDocument || FirestoreValues::documentId(*_selectedDocument).isEmpty()) return async::ready();
    const std::optional<Json> document = documentFrom(_documentEditorController, "fb_failed_to_save");
    if (!document) return async::ready();
    _loadingFirestore = true;
    emit changed();
    const QString name = QString::fromStdString((*_selectedDocument)["name"].get<std::string>());
    return afterWrite(_firestoreApi->send("PATCH", QStringLiteral("v1/") + name, document), "fb_failed_to_save", [this] {
        _editingDocument = false;
        emit notice(tr_("fb_document_updated"));
    });
}

QFuture<void> FirebaseManagerState::_deleteDocument() {
    if (!_firestoreApi || !_selectedDocument || FirestoreValues::documentId(*_selectedDocument).isEmpty()) return async::ready();
    const QString name = QString::fromStdString((*_selectedDocument)["name"].get<std::string>());
    QFuture<bool> asked = askDelete ? askDelete(FirestoreValues::documentId(*_selectedDocument)) : async::ready(false);
    return asked
        .then(this,
              [this, name](bool yes) -> QFuture<void> {
                  if (!yes || !_firestoreApi) return async::ready();
                  _loadingFirestore = true;
                  emit changed();
                  return afterWrite(_firestoreApi->send("DELETE", QStringLiteral("v1/") + name), "fb_failed_to_delete", [this] {
                      emit notice(tr_("fb_document_deleted"));
                      _selectedDocument.reset();
                  });
              })
        .unwrap();
}

void FirebaseManagerState::selectDocument(const Json &document) {
    _selectedDocument = document;
    _editingDocument = false;
    _documentEditorController = FirestoreValues::_formatFirestoreDocument(document);
    emit changed();
}

void FirebaseManagerState::startEditing() {
    _editingDocument = true;
    emit changed();
}

void FirebaseManagerState::cancelEditing() {
    _editingDocument = false;
    if (_selectedDocument) _documentEditorController = FirestoreValues::_formatFirestoreDocument(*_selectedDocument);
    emit changed();
}

bool FirebaseManagerState::editorHasChanges() const {
    return _editingDocument && _selectedDocument &&
           _documentEditorController != FirestoreValues::_formatFirestoreDocument(*_selectedDocument);
}

QList<Json> FirebaseManagerState::filteredDocuments() const {
    if (_quickFilter.isEmpty()) return _documents;
    const QString needle = _quickFilter.toLower();
    QList<Json> out;
    for (const Json &d : _documents)
        if (FirestoreValues::_formatFirestoreDocument(d).toLower().contains(needle)) out.append(d);
    return out;
}
