#pragma once
// The records of S3 answers and their readers: no network here, so the fuzz target feeds raw
// bodies straight in. XML is read with QXmlStreamReader matching elements by local name (S3
// answers carry a default namespace); an element's text is all its text and CDATA.
//
// - errorOf: 2xx is no error. Otherwise code "HTTP <status>", message the reason phrase (or
//   "Permintaan gagal."); an XML body's first "Code" and "Message" anywhere replace them; a
//   body that is not XML, not blank and under 300 characters becomes the message, trimmed.
//   The hint is hintFor's.
// - readBuckets / readListing: a body that does not parse fails with the reader's own error
//   (AppException carrying QXmlStreamReader's text).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "core/utils/app_exception.h"

class S3Exception : public AppException {
public:
    S3Exception(int statusCode, QString code, QString message, QString hint);
    int statusCode() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &hint() const { return m_hint; }
    // The message, then "\n" and the hint when there is one.
    QString toString() const override;
    // How the object storage screens show it: code, ": ", message, and the hint on a new line.
    QString shown() const;
    void raise() const override { throw *this; }
    S3Exception *clone() const override { return new S3Exception(*this); }

private:
    int m_status;
    QString m_code;
    QString m_hint;
};

struct S3Bucket {
    QString name;
    std::optional<QDateTime> creationDate;
};

struct S3Entry {
    QString key;
    bool isFolder = false;
    qint64 size = 0;
    std::optional<QDateTime> lastModified;
    QString eTag;
    QString storageClass;
    // The key without the prefix when it starts with it, and without one trailing "/".
    QString nameUnder(const QString &prefix) const;
    bool operator==(const S3Entry &) const = default;
};

struct S3Listing {
    QList<S3Entry> entries; // folders first, then objects, each in the answer's order
    std::optional<QString> nextToken;
};

namespace S3Answers {
// Answer headers by lower-case name.
using Headers = QMap<QString, QString>;

QString hintFor(const QString &code, int status, const Headers &headers, bool pathStyle);
// nullopt for a 2xx status.
std::optional<S3Exception> errorOf(int status, const QString &reason, const QByteArray &body, const Headers &headers,
                                   bool pathStyle);
QList<S3Bucket> readBuckets(const QByteArray &body);
// prefix: the requested one; its own placeholder and keys ending "/" are left out, unless
// keepMarkers, which keeps every other key (folder markers as objects, for a recursive delete).
S3Listing readListing(const QByteArray &body, const QString &prefix, bool keepMarkers = false);
} // namespace S3Answers
