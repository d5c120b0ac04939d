#include "presentation/screens/firebase_manager/firebase_manager_state.h"

#include <QDebug>
#include <QFile>
#include <QUuid>
#include <QWidget>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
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
             [](const FirebaseProject &p) { return p.toJson(); }, &FirebaseProject::fromJson) {}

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
        .then(this, [this, generation, failed](QFuture<std::shared_ptr<FirebaseAuthClient>> done) {
            std::shared_ptr<FirebaseAuthClient> client;
            try {
                client = done.result();
            } catch (...) {
                failed(displayMessage(std::current_exception()));
                return;
            }
            if (generation != m_connectGeneration) {
                // A later connect has started: this one closes its own client and changes nothing.
                client->close();
                return;
            }
            _authClient = client;
            _firestoreApi = FirebaseRestApi::firestore(client);
            _identityToolkitApi = FirebaseRestApi::identityToolkit(client);
            _messagingApi = FirebaseRestApi::messaging(client);
            // The Firestore browser's root listing goes here once the browser is built; until
            // then the connection ends with the root collections empty.
            _connecting = false;
            emit changed();
        });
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
