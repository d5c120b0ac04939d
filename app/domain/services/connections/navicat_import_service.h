#pragma once
// Reads the connection exports of the Navicat database tool (its XML ".ncx" export or a JSON
// export) into drafts, and turns a kept draft into a ConnectionProfile. Only MySQL, PostgreSQL
// and MongoDB connections are imported; no password of any kind is read from the file.
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

class ConnectionProfile;

class NavicatConnectionDraft {
public:
    QString name;
    QString type; // upper-cased ("MYSQL", "POSTGRESQL", ...)
    QString host;
    int port = 0;
    QString username;
    std::optional<QString> database;
    std::optional<QString> group; // folder from the export's save path; arranges the dialog only
    bool useSsh = false;
    std::optional<QString> sshHost;
    std::optional<int> sshPort;
    std::optional<QString> sshUsername;
    bool sshUseKey = false;
    bool supported = false;
    bool selected = false;

    QString typeLabel() const;
    QString wrenfoldEngine() const;

    static bool isSupportedType(const QString &type);
};

class NavicatImportService {
public:
    NavicatImportService() = delete;

    // Files larger than this are refused before they are read.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Reads the file the user chose, off the calling thread; none when nothing was chosen.
    // Fails with the read error or a format error.
    static QFuture<std::optional<QList<NavicatConnectionDraft>>> parseChosenFile(const std::optional<QString> &path);
    // Reads one file (what parseChosenFile runs).
    static QList<NavicatConnectionDraft> parseFile(const QString &path);
    // XML first; a well-formed document is never tried as JSON. Throws AppException with
    // "File bukan format Navicat yang valid: " and the XML reader's error when neither reads.
    static QList<NavicatConnectionDraft> parseText(const QString &text);
    // Throws AppException with the XML reader's error when the text is not well-formed, and
    // refuses a document with a DOCTYPE (and so any entity declaration) before reading a
    // connection; parseText passes that refusal on as it is.
    static QList<NavicatConnectionDraft> parseNcx(const QString &text);
    // Throws AppException when the text is not JSON or has neither accepted shape.
    static QList<NavicatConnectionDraft> parseNavicatJson(const QString &text);

    static QString defaultPortStr(const QString &type);
    static int defaultPortInt(const QString &type);

    // The profile to store for a draft. Every call gives a new id, also within one
    // microsecond, so the connections of one import never share an id.
    static ConnectionProfile toProfile(const NavicatConnectionDraft &draft);
};
