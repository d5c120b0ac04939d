#include "core/utils/import_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/utils/app_exception.h"

QString ImportFile::readUtf8(const QString &path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Gagal membaca file %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    const qint64 maxMb = maxBytes / (1024 * 1024);
    if (file.size() > maxBytes)
        throw AppException(
            QStringLiteral("File terlalu besar untuk diimport (%1 MB, maksimal %2 MB).").arg(file.size() / (1024 * 1024)).arg(maxMb));
    // A file that grows while it is read (or a device without a size) is cut off at the limit.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) throw AppException(QStringLiteral("File terlalu besar untuk diimport (maksimal %1 MB).").arg(maxMb));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw AppException(QStringLiteral("File bukan teks UTF-8 yang valid: %1").arg(QFileInfo(path).fileName()));
    return text;
}
