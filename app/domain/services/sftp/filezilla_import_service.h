#pragma once
// Reads the site-manager export of the FTP program FileZilla (XML) into site records, and turns
// a chosen SFTP site into an SSH host. The file is outside input: it is read only when it is at
// most 16 MB of UTF-8 text, a document type declaration (and so any entity of its own) is
// refused before any site is read, and no external entity is ever read.
//
// What is read: the first element named Servers anywhere (matched by local name, any prefix
// ignored), and under it Folder and Server elements, direct children of Servers or of a Folder.
// A folder's name is the first non-blank line of its own text, trimmed; a blank one takes the
// name of the folder it lies in, or "(Grup)" in Servers. Of a Server the first direct child of
// each name is read (all text inside it, trimmed): Name and Host (a site missing either is
// skipped), Port (22 unless a number), User, Pass (base64 of UTF-8, taken unchanged when either
// decoding fails), Logontype (5: log on with Keyfile), Protocol (1 SFTP, 3 FTPS, 4 FTP_TLS,
// anything else FTP). Only SFTP sites can be imported.
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/app_exception.h"

class SshProfile;

struct FileZillaServerDraft {
    QString name;
    QString host;
    int port = 22;
    QString user;
    QString password;
    bool useKey = false;
    std::optional<QString> keyFile;
    QString protocol; // "SFTP", "FTP", "FTPS" or "FTP_TLS"
    std::optional<QString> folder;
    bool importable = false;
    bool selected = false; // starts as importable; the dialog changes it
};

// A file that is XML but no FileZilla export; its text form is "FormatException: " + message.
class FileZillaFormatException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
    void raise() const override { throw *this; }
    FileZillaFormatException *clone() const override { return new FileZillaFormatException(*this); }
};

class FileZillaImportService {
public:
    FileZillaImportService() = delete;

    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    // Folders nested deeper than this refuse the file.
    static constexpr int kMaxFolderDepth = 256;

    // The sites of the file the user picked (the open-file dialog's answer), read off the
    // calling thread; none when nothing was picked. Fails with the read error, the XML reader's
    // error or FileZillaFormatException.
    static QFuture<std::optional<QList<FileZillaServerDraft>>> pickAndParse(QFuture<std::optional<QString>> picked);
    // The sites of one file (what pickAndParse runs).
    static QList<FileZillaServerDraft> parseFile(const QString &path);
    // Throws AppException with the XML reader's error, or FileZillaFormatException with
    // "Bukan format FileZilla yang valid (tidak ada <Servers>)".
    static QList<FileZillaServerDraft> parseXml(const QString &text);
    static QString formatErrorMessage();

    // The SSH host of a site: a new id, alias = name, no password when it logs on with a key.
    static SshProfile toProfile(const FileZillaServerDraft &draft, const std::optional<QString> &groupId);
};
