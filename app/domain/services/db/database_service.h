#pragma once
// The connection test and the SSH helper of the database tools. The test tries a profile end
// to end, from the SSH jump host down to the engine's own login, with its own short-lived
// connections (never the session pool), and closes everything it opened before it answers.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/services/ssh/ssh_exception.h"

class ConnectionProfile;
class SshClient;
struct SshConnectParams;

// What one test found. failure is the text the form shows ("🔴 ..."); checked lists what was
// verified, one line per stage. loginVerified is false when the success rests on less than
// the engine's own login (MSSQL: only an open port; REST API: no request at all).
struct ConnectionTestReport {
    std::optional<QString> failure;
    std::optional<QString> notice; // "🟡 ..." when the test could only see an open port
    QStringList checked;
    bool loginVerified = false;
    std::optional<SshHostKeyChange> hostKeyChange; // the SSH server's key differs from the stored one
};

class DatabaseService {
public:
    // Nothing when the login worked; else one text for the user. A failure begins with "🔴 ";
    // a test that could only see an open port answers a "🟡 " text saying so instead of
    // reporting a login that never happened. Never fails.
    static QFuture<std::optional<QString>> testConnection(const ConnectionProfile &profile);
    // The same test with what it verified. Never fails.
    static QFuture<ConnectionTestReport> testConnectionReport(const ConnectionProfile &profile);

    // An authenticated SSH client for the profile: its SSH host when useSsh, else its own host
    // and port; null when that host is absent or empty. User sshUsername, else username; the
    // password sshPassword, else password, answered whenever the server asks, also when it is
    // empty; the key only when useSshKey. 15 s for the TCP connect and each wait of the
    // handshake and login. The host key is checked as for every SSH connection. Failures
    // (connect, key, login) reach the caller unchanged; the caller owns and closes the client.
    static QFuture<std::shared_ptr<SshClient>> getSshClient(const ConnectionProfile &profile);
    // The login getSshClient uses; none when the profile has no address.
    static std::optional<SshConnectParams> sshClientParams(const ConnectionProfile &profile);

    // "mongodb://host:port/db", or with "user:password@" (each percent-encoded) when the user
    // name is not empty. The database part is not encoded.
    static QString buildMongoUri(const QString &username, const QString &password, const QString &host, int port,
                                 const QString &database);
    // URI-component percent-encoding of the UTF-8 bytes: letters, digits and - _ . ! ~ * ' ( )
    // stay, every other byte becomes "%" and two upper-case hexadecimal digits.
    static QString uriComponent(const QString &text);
    // The host without a leading "ftp://", "sftp://", "http://" or "https://" (any case).
    static QString stripScheme(const QString &host);

    // The limit of each network step of the test, 10 seconds unless a test shortens it.
    static int stepLimitMs();
    static void setStepLimitMs(int ms);

    // Scheme and host of the Firestore REST endpoint, without a trailing "/": the preference
    // "firestore_endpoint", default "https://firestore.googleapis.com".
    static QString firestoreEndpoint();

    // The notice of a test that only saw an open port.
    // The "🟡 " answer for a REST API profile, to which the test sends nothing.
    static QString restNotTestedNotice();
    static QString portOnlyNotice(const QString &engine, const QString &host, int port);
};
