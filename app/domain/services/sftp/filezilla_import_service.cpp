#include "domain/services/sftp/filezilla_import_service.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtConcurrent>
#include <memory>
#include <variant>
#include <vector>

#include "core/utils/async.h"
#include "core/utils/import_file.h"
#include "domain/models/ssh_profile.h"

namespace {

// A document type declaration can define entities that expand without bound; FileZilla never
// writes one, so such a file is refused as a whole.
class FileZillaDoctypeRefused : public AppException {
public:
    FileZillaDoctypeRefused()
        : AppException(QStringLiteral("File berisi deklarasi DOCTYPE atau entitas XML. Ekspor FileZilla tidak pernah "
                                      "memuatnya, jadi tidak ada server yang diimport dari file ini.")) {}
};

QString localName(const QXmlStreamReader &r) {
    const QStringView q = r.qualifiedName();
    const qsizetype colon = q.lastIndexOf(QLatin1Char(':'));
    return (colon < 0 ? q : q.mid(colon + 1)).toString();
}

using SiteFields = QHash<QString, QString>; // first direct child of each name → its trimmed text

struct FolderNode {
    QString ownText;
    std::vector<std::variant<SiteFields, std::unique_ptr<FolderNode>>> items;
};

void refuseDeclarations(const QXmlStreamReader &r) {
    if (r.isDTD() || r.isEntityReference()) throw FileZillaDoctypeRefused();
}

// All text inside the element the reader stands on, up to its end.
QString elementText(QXmlStreamReader &r) {
    QString text;
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        r.readNext();
        refuseDeclarations(r);
        if (r.isStartElement()) ++depth;
        else if (r.isEndElement()) --depth;
        else if (r.isCharacters()) text += r.text();
    }
    return text;
}

SiteFields readServer(QXmlStreamReader &r) {
    SiteFields fields;
    while (!r.atEnd()) {
        r.readNext();
        refuseDeclarations(r);
        if (r.isEndElement()) break;
        if (!r.isStartElement()) continue;
        const QString name = localName(r);
        const QString value = elementText(r).trimmed();
        if (!fields.contains(name)) fields.insert(name, value);
    }
    return fields;
}

// Strict: a text that is not valid base64, or whose bytes are not UTF-8, has no decoded form.
std::optional<QString> decodePassword(const QString &text) {
    for (const QChar ch : text)
        if (ch.unicode() > 0x7F) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = utf8.decode(*decoded);
    if (utf8.hasError()) return std::nullopt;
    return out;
}

int numberOr(const QString &text, int fallback) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : fallback;
}

std::optional<FileZillaServerDraft> toDraft(const SiteFields &f, const std::optional<QString> &folder) {
    FileZillaServerDraft d;
    d.name = f.value(QStringLiteral("Name"));
    d.host = f.value(QStringLiteral("Host"));
    if (d.name.isEmpty() || d.host.isEmpty()) return std::nullopt;
    d.port = numberOr(f.value(QStringLiteral("Port")), 22);
    d.user = f.value(QStringLiteral("User"));
    const QString pass = f.value(QStringLiteral("Pass"));
    d.password = pass.isEmpty() ? pass : decodePassword(pass).value_or(pass);
    d.useKey = numberOr(f.value(QStringLiteral("Logontype")), 0) == 5;
    const QString keyFile = f.value(QStringLiteral("Keyfile"));
    if (d.useKey && !keyFile.isEmpty()) d.keyFile = keyFile;
    switch (numberOr(f.value(QStringLiteral("Protocol")), 0)) {
    case 1: d.protocol = QStringLiteral("SFTP"); break;
    case 3: d.protocol = QStringLiteral("FTPS"); break;
    case 4: d.protocol = QStringLiteral("FTP_TLS"); break;
    default: d.protocol = QStringLiteral("FTP"); break;
    }
    d.folder = folder;
    d.importable = d.protocol == QLatin1String("SFTP");
    d.selected = d.importable;
    return d;
}

std::optional<QString> folderName(const QString &ownText) {
    for (const QString &line : ownText.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return std::nullopt;
}

void collect(const FolderNode &node, const std::optional<QString> &folder, QList<FileZillaServerDraft> &out) {
    for (const auto &item : node.items) {
        if (const auto *site = std::get_if<SiteFields>(&item)) {
            if (auto d = toDraft(*site, folder)) out << *d;
            continue;
        }
        const FolderNode &child = *std::get<std::unique_ptr<FolderNode>>(item);
        // Folder paths are not joined: a named folder keeps its own name.
        collect(child, folderName(child.ownText).value_or(folder.value_or(QStringLiteral("(Grup)"))), out);
    }
}

} // namespace

QString FileZillaImportService::formatErrorMessage() {
    return QStringLiteral("Bukan format FileZilla yang valid (tidak ada <Servers>)");
}

QList<FileZillaServerDraft> FileZillaImportService::parseXml(const QString &text) {
    QXmlStreamReader r(text);
    // Prefixes are stripped by hand: an undeclared one must not make the file unreadable.
    r.setNamespaceProcessing(false);
    // External entities are never resolved (no resolver is set); internal ones are bounded.
    r.setEntityExpansionLimit(1024);
    FolderNode root;
    std::vector<FolderNode *> open; // Servers, then the folders inside it
    bool found = false;
    while (!r.atEnd()) {
        r.readNext();
        refuseDeclarations(r);
        if (!found) {
            if (r.isStartElement() && localName(r) == QLatin1String("Servers")) {
                found = true;
                open.push_back(&root);
            }
            continue;
        }
        if (open.empty()) continue; // after Servers: read on only to check the document
        if (r.isStartElement()) {
            const QString name = localName(r);
            if (name == QLatin1String("Server")) {
                open.back()->items.emplace_back(readServer(r));
            } else if (name == QLatin1String("Folder")) {
                if (int(open.size()) > kMaxFolderDepth)
                    throw AppException(QStringLiteral("Folder bertingkat lebih dari %1 lapis").arg(kMaxFolderDepth));
                auto child = std::make_unique<FolderNode>();
                FolderNode *raw = child.get();
                open.back()->items.emplace_back(std::move(child));
                open.push_back(raw);
            } else {
                (void)elementText(r); // any other element is ignored, with all inside it
            }
        } else if (r.isCharacters()) {
            open.back()->ownText += r.text();
        } else if (r.isEndElement()) {
            open.pop_back();
        }
    }
    if (r.hasError())
        throw AppException(
            QStringLiteral("%1 (baris %2, kolom %3)").arg(r.errorString()).arg(r.lineNumber()).arg(r.columnNumber()));
    if (!found) throw FileZillaFormatException(formatErrorMessage());
    QList<FileZillaServerDraft> out;
    collect(root, std::nullopt, out);
    return out;
}

QList<FileZillaServerDraft> FileZillaImportService::parseFile(const QString &path) {
    return parseXml(ImportFile::readUtf8(path, kMaxFileBytes));
}

QFuture<std::optional<QList<FileZillaServerDraft>>> FileZillaImportService::pickAndParse(QFuture<std::optional<QString>> picked) {
    using Result = std::optional<QList<FileZillaServerDraft>>;
    // Reading and parsing a large file stays off the user-interface thread.
    return picked.then(QtFuture::Launch::Async, [](const std::optional<QString> &path) -> Result {
        if (!path || path->isEmpty()) return std::nullopt;
        return parseFile(*path);
    });
}

SshProfile FileZillaImportService::toProfile(const FileZillaServerDraft &draft, const std::optional<QString> &groupId) {
    SshProfile p = SshProfile::create();
    p.alias = draft.name;
    p.host = draft.host;
    p.port = draft.port;
    p.username = draft.user;
    p.password = draft.useKey ? QString() : draft.password;
    p.useKey = draft.useKey;
    p.privateKey = draft.keyFile.value_or(QString());
    p.passphrase = QString();
    p.groupId = groupId;
    p.sortOrder = 0;
    p.usageCount = 0;
    return p;
}
