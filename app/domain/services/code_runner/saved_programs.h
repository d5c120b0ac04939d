#pragma once
// The code runner's programs kept as plain files in the documents folder: no index, the file
// name carries the language and the time ("snippet_python_2025-03-07T14-05-09.py").
#include <QDateTime>
#include <QString>
#include <QStringList>

struct SupportedLanguage;

namespace SavedPrograms {

// "snippet_" + id + "_" + the local time in ISO form with ":" -> "-", cut to 19 characters,
// + "." + extension.
QString fileName(const SupportedLanguage &language, const QDateTime &localTime);
// Writes the text unchanged as UTF-8 into folder/name; the file's path. Throws AppException
// with the system's reason when the folder is missing or the file cannot be written.
QString save(const QString &folder, const SupportedLanguage &language, const QString &text, const QDateTime &localTime);
// The saved programs' paths: files directly in the folder whose name starts with "snippet_",
// by full path descending. Empty when the folder cannot be listed.
QStringList list(const QString &folder);
// The row named by the second "_" part of the name; python when none matches.
const SupportedLanguage &languageOf(const QString &fileName);
// "dd/MM/yyyy HH:mm  •  " + the language's name.
QString subtitle(const QDateTime &modifiedLocal, const SupportedLanguage &language);
// The file's text; throws AppException when it is missing or not UTF-8.
QString load(const QString &path);

} // namespace SavedPrograms
