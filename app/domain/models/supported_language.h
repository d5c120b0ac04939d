#pragma once
// The languages the code runner executes, in its order (python first). Until the code runner
// is built this holds only what other tools read of it: the id and the icon.
#include <QList>
#include <QString>

struct SupportedLanguage {
    QString id;   // "python"
    QString icon; // "🐍"
};

namespace SupportedLanguages {
const QList<SupportedLanguage> &all();
// The row whose id equals `id` lower-cased; python for an empty or unknown id.
const SupportedLanguage &select(const QString &id);
// The icon of the language with this id, "📄" when the list has none.
QString iconOf(const QString &id);
} // namespace SupportedLanguages
