#pragma once
// Quoting for a POSIX shell: the words a remote command line is made of (SSH exec takes one
// string) and the way a command is shown to the user. A plain word stays as it is; any other
// is wrapped in single quotes, an inner single quote written as '\''.
#include <QString>
#include <QStringList>

QString shellQuote(const QString &argument);
// Always wrapped in single quotes, an inner single quote written as '\'' (also for plain words).
QString singleQuoted(const QString &text);
// The words quoted one by one and joined with spaces.
QString shellCommand(const QStringList &argv);
