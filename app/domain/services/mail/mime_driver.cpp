#include "domain/services/mail/mime_driver.h"

#include <QMimeDatabase>

#include "platform/module_library.h"

MimeDriver &MailMime::driver() {
    static ModuleLibrary library(QStringLiteral("wrenfold_gmime.so"), QStringLiteral("pustaka MIME"));
    return library.require<MimeDriver>(QStringLiteral("Pustaka MIME tidak dapat dimuat: "));
}

QString MailMime::contentTypeFor(const QString &fileName) {
    const QString octet = QStringLiteral("application/octet-stream");
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1) return octet;
    const QString ext = fileName.mid(dot + 1).toLower();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : octet;
}
