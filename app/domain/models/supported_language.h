#pragma once
// The languages the code runner executes, in the order of its language bar (python first),
// with what a run needs of each: the file extension, the remote run command, the Judge0 id.
// The AI chat reads the ids and icons to decide which code blocks it can hand to the runner.
#include <QList>
#include <QString>
#include <QtGlobal>

struct SupportedLanguage {
    QString id;        // "python"; also the highlighter's grammar and the name Glot and Piston take
    QString name;      // "Python"
    QString extension; // "py", without the dot
    QString icon;      // "🐍"
    quint32 color = 0; // ARGB accent
    QString sample;    // the program shown when the language is chosen
    // Remote run command: "{FILE}" is the program file's path, "{RND}" the run's six digits.
    QString sshCommand;
    int judge0Id = 0;
};

namespace SupportedLanguages {
const QList<SupportedLanguage> &all();
// The row whose id equals `id` lower-cased; python for an empty or unknown id.
const SupportedLanguage &select(const QString &id);
// The row with exactly this id, or null.
const SupportedLanguage *find(const QString &id);
// The icon of the language with this id, "📄" when the list has none.
QString iconOf(const QString &id);
// The version Piston runs for the id; "*" for an id without one.
QString pistonVersion(const QString &id);
// Whether the text equals the sample of some row exactly (the user has not edited it).
bool isSample(const QString &text);
} // namespace SupportedLanguages
