#include "domain/services/s3/s3_answers.h"

#include <QXmlStreamReader>

S3Exception::S3Exception(int statusCode, QString code, QString message, QString hint)
    : AppException(std::move(message)), m_status(statusCode), m_code(std::move(code)), m_hint(std::move(hint)) {}

QString S3Exception::toString() const { return m_hint.isEmpty() ? message() : message() + QLatin1Char('\n') + m_hint; }

QString S3Exception::shown() const {
    QString text = m_code + QStringLiteral(": ") + message();
    if (!m_hint.isEmpty()) text += QLatin1Char('\n') + m_hint;
    return text;
}

QString S3Entry::nameUnder(const QString &prefix) const {
    QString name = key.startsWith(prefix) ? key.mid(prefix.size()) : key;
    if (name.endsWith(QLatin1Char('/'))) name.chop(1);
    return name;
}

namespace {

// A tiny element tree: S3 answers are small (a page is at most 1000 keys), and the rules
// ("the first X anywhere", "its first child Y") read plainly on it.
struct Node {
    QString name;
    QString text;
    QList<Node> children;
    const Node *child(const QString &n) const {
        for (const Node &c : children)
            if (c.name == n) return &c;
        return nullptr;
    }
    QString childText(const QString &n) const {
        const Node *c = child(n);
        return c ? c->text : QString();
    }
};

constexpr int kMaxDepth = 64;

// Parses the whole document; nullopt with the reader's error when it is not well-formed XML.
std::optional<Node> parseTree(const QByteArray &body, QString *error) {
    QXmlStreamReader xml(body);
    Node root;
    QList<Node *> open{&root};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // No S3 answer nests deeply; a deep tree would only cost stack in the walks below.
            if (open.size() > kMaxDepth) {
                if (error) *error = QStringLiteral("elements nested too deeply");
                return std::nullopt;
            }
            open.last()->children.append(Node{xml.name().toString(), {}, {}});
            open.append(&open.last()->children.last());
        } else if (xml.isEndElement()) {
            const QString text = open.last()->text;
            open.removeLast();
            // An element's text is all the text inside it, its children's included.
            if (open.size() > 1) open.last()->text += text;
        } else if (xml.isCharacters()) {
            open.last()->text += xml.text();
        }
    }
    if (xml.hasError() || root.children.isEmpty()) {
        if (error) *error = xml.hasError() ? xml.errorString() : QStringLiteral("no root element");
        return std::nullopt;
    }
    return root;
}

const Node *firstNamed(const Node &n, const QString &name) {
    for (const Node &c : n.children) {
        if (c.name == name) return &c;
        if (const Node *found = firstNamed(c, name)) return found;
    }
    return nullptr;
}

void allNamed(const Node &n, const QString &name, QList<const Node *> &out) {
    for (const Node &c : n.children) {
        if (c.name == name) out << &c;
        allNamed(c, name, out);
    }
}

Node parseOrThrow(const QByteArray &body) {
    QString error;
    auto tree = parseTree(body, &error);
    if (!tree) throw AppException(QStringLiteral("XML tidak terbaca: ") + error);
    return *tree;
}

std::optional<QDateTime> isoTime(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t.toUTC();
}

} // namespace

QString S3Answers::hintFor(const QString &code, int status, const Headers &headers, bool pathStyle) {
    if (code == QLatin1String("SignatureDoesNotMatch"))
        return QStringLiteral("Secret access key salah, atau region tanda tangan tidak cocok.");
    if (code == QLatin1String("InvalidAccessKeyId")) return QStringLiteral("Access key ID tidak dikenali layanan ini.");
    if (code == QLatin1String("AccessDenied"))
        return QStringLiteral("Kredensial benar tapi policy-nya tidak mengizinkan aksi ini.");
    if (code == QLatin1String("PermanentRedirect") || code == QLatin1String("AuthorizationHeaderMalformed")) {
        const QString region = headers.value(QStringLiteral("x-amz-bucket-region"));
        return QStringLiteral("Bucket berada di region lain. Endpoint/region: ") +
               (region.isEmpty() ? QStringLiteral("cek konsol penyedia") : region) + QLatin1Char('.');
    }
    if (code == QLatin1String("NoSuchBucket")) return QStringLiteral("Nama bucket tidak ada di akun ini.");
    if (code == QLatin1String("RequestTimeTooSkewed"))
        return QStringLiteral("Jam komputer meleset lebih dari 15 menit dari server.");
    if (status == 501 && !pathStyle) return QStringLiteral("Coba aktifkan Path style di profil.");
    return {};
}

std::optional<S3Exception> S3Answers::errorOf(int status, const QString &reason, const QByteArray &body,
                                              const Headers &headers, bool pathStyle) {
    if (status >= 200 && status <= 299) return std::nullopt;
    QString code = QStringLiteral("HTTP ") + QString::number(status);
    QString message = reason.isEmpty() ? QStringLiteral("Permintaan gagal.") : reason;
    if (const auto tree = parseTree(body, nullptr)) {
        if (const Node *c = firstNamed(*tree, QStringLiteral("Code"))) code = c->text;
        if (const Node *m = firstNamed(*tree, QStringLiteral("Message"))) message = m->text;
    } else {
        const QString text = QString::fromUtf8(body);
        if (!text.trimmed().isEmpty() && text.size() < 300) message = text.trimmed();
    }
    return S3Exception(status, code, message, hintFor(code, status, headers, pathStyle));
}

QList<S3Bucket> S3Answers::readBuckets(const QByteArray &body) {
    const Node tree = parseOrThrow(body);
    QList<const Node *> found;
    allNamed(tree, QStringLiteral("Bucket"), found);
    QList<S3Bucket> buckets;
    for (const Node *b : found) {
        const QString name = b->childText(QStringLiteral("Name"));
        if (name.isEmpty()) continue;
        buckets.append({name, isoTime(b->childText(QStringLiteral("CreationDate")))});
    }
    return buckets;
}

S3Listing S3Answers::readListing(const QByteArray &body, const QString &prefix, bool keepMarkers) {
    const Node tree = parseOrThrow(body);
    S3Listing listing;
    QList<const Node *> found;
    allNamed(tree, QStringLiteral("CommonPrefixes"), found);
    for (const Node *p : found) {
        const QString key = p->childText(QStringLiteral("Prefix"));
        if (key.isEmpty()) continue;
        S3Entry folder;
        folder.key = key;
        folder.isFolder = true;
        listing.entries << folder;
    }
    found.clear();
    allNamed(tree, QStringLiteral("Contents"), found);
    for (const Node *c : found) {
        S3Entry e;
        e.key = c->childText(QStringLiteral("Key"));
        if (e.key.isEmpty() || e.key == prefix || (!keepMarkers && e.key.endsWith(QLatin1Char('/')))) continue;
        bool ok = false;
        e.size = c->childText(QStringLiteral("Size")).toLongLong(&ok);
        if (!ok) e.size = 0;
        e.lastModified = isoTime(c->childText(QStringLiteral("LastModified")));
        e.eTag = c->childText(QStringLiteral("ETag")).remove(QLatin1Char('"'));
        e.storageClass = c->childText(QStringLiteral("StorageClass"));
        listing.entries << e;
    }
    const Node *truncated = firstNamed(tree, QStringLiteral("IsTruncated"));
    if (truncated && truncated->text == QLatin1String("true"))
        if (const Node *t = firstNamed(tree, QStringLiteral("NextContinuationToken"))) listing.nextToken = t->text;
    return listing;
}
