#pragma once
// The connection form as plain data: what the user has entered, the engine table, and the
// profile built from it for a test or a save. The screen edits this state; nothing here
// touches a widget.
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"

class SshProfile;

struct ConnectionFormState {
    QString engine = EngineNames::mysql;
    QString alias;
    QString host; // SQLite: file path; Firestore: project id
    QString port = QStringLiteral("3306");
    QString username;
    QString password; // Firestore: the API key
    QString database;
    std::optional<QString> groupId;
    std::optional<QString> environment;
    bool useSsh = false;
    bool useSshKey = true;
    QString sshHost;
    QString sshPort = QStringLiteral("22");
    QString sshUser;
    QString sshKeyOrPassword; // the private key with key authentication, else the SSH password
    QString sshPassphrase;
    QString restBaseUrl;
    QString restAuthType = QStringLiteral("None");
    QString restToken;
    QString restHeaders;
    bool showPassword = false;
    bool showSshPassphrase = false;
    bool showSshKey = false; // a pasted private key stays hidden until asked for
    bool operator==(const ConnectionFormState &) const = default;
};

namespace ConnForm {

struct EngineTile {
    QString engine;
    QString label;
    QString icon;
    QRgb color = 0; // 0: the theme's own colour (primary, or tertiary for "SSH Only")
    QString port;   // written into the port text when the tile is tapped
};
// The thirteen engines of the selector, in order.
const QList<EngineTile> &engineTiles();
std::optional<EngineTile> tileOf(const QString &engine);
QString engineIcon(const QString &engine);
// The engine's colour in the selector; unknown engines and "MySQL" take `primary`.
QColor engineColor(const QString &engine, const QColor &primary, const QColor &tertiary);

// Which parts of the form an engine shows.
bool showsDatabaseSection(const QString &engine);
bool showsSshSection(const QString &engine);
bool isFileServer(const QString &engine);
QString databaseSectionTitle(const QString &engine);

ConnectionFormState stateFrom(const ConnectionProfile &edited);
// A tap on an engine tile (also the selected one).
void changeEngine(ConnectionFormState &s, const QString &engine);
// Whether `now` holds work `opened` does not: typed text or a choice made. Revealing a secret
// is no work, nor, on a blank new form, what a tile tap alone writes (engine, port, defaults).
bool holdsWork(const ConnectionFormState &now, const ConnectionFormState &opened);
// The profile for a test or a save. A new form (no edited profile) gets a fresh id on every
// call. An edited profile keeps its id, usage count and sort order, and also its read-only
// flag, SSH folder and team fields, which the form does not show.
ConnectionProfile buildProfile(const ConnectionFormState &s, const std::optional<ConnectionProfile> &edited);

// Why a typed port cannot be used (not a number from 1 to 65535), for the port fields the
// engine shows; none when every shown port is empty or valid (empty takes the default).
std::optional<QString> portProblem(const ConnectionFormState &s);

// A picked SQLite file or folder, a loaded key file, a chosen saved SSH host.
void applySqliteFile(ConnectionFormState &s, const QString &path);
void applySqliteFolder(ConnectionFormState &s, const QString &path);
void applyKeyFile(ConnectionFormState &s, const QString &text);
void applySshProfile(ConnectionFormState &s, const SshProfile &host);

// The last "/"-separated part of a path.
QString lastSegment(const QString &path);

} // namespace ConnForm
