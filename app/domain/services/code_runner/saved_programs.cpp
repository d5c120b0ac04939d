#include "domain/services/code_runner/saved_programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/utf8.h"
#include "domain/models/supported_language.h"

namespace SavedPrograms {

QString fileName(const SupportedLanguage &language, const QDateTime &localTime) {
    const QString stamp = localTime.toString(Qt::ISODateWithMs).replace(QLatin1Char(':'), QLatin1Char('-')).left(19);
    return QStringLiteral("snippet_") + language.id + QLatin1Char('_') + stamp + QLatin1Char('.') + language.extension;
}

QString save(const QString &folder, const SupportedLanguage &language, const QString &text, const QDateTime &localTime) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw AppException(QStringLiteral("Folder dokumen tidak ditemukan: ") + folder);
    const QString path = folder + QLatin1Char('/') + fileName(language, localTime);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw AppException(file.errorString());
    file.write(text.toUtf8());
    if (!file.commit()) throw AppException(file.errorString());
    return path;
}

QStringList list(const QString &folder) {
    QStringList paths;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return paths;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (info.isFile() && info.fileName().startsWith(QLatin1String("snippet_"))) paths << info.filePath();
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return a > b; });
    return paths;
}

const SupportedLanguage &languageOf(const QString &fileName) {
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const QStringList parts = name.split(QLatin1Char('_'));
    const SupportedLanguage *row = parts.size() > 1 ? SupportedLanguages::find(parts.at(1)) : nullptr;
    return row ? *row : SupportedLanguages::all().first();
}

QString subtitle(const QDateTime &modifiedLocal, const SupportedLanguage &language) {
    return modifiedLocal.toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral("  •  ") + language.name;
}

QString load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
    const QByteArray bytes = file.readAll();
    bool valid = true;
    const QString text = utf8::toText(bytes, &valid);
    if (!valid) throw AppException(QStringLiteral("File bukan teks UTF-8 yang valid"));
    return text;
}

} // namespace SavedPrograms
