#pragma once
// Placeholders {{name}} in a snippet's command: a name of ASCII letters, digits and
// underscores, blanks allowed inside the braces ("{{ src }}"). Braces around anything else
// ("{{my-var}}", "{{a.b}}", "{{}}") are plain text. Shared by the terminals' snippet paths.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Name and value pairs in the order they are filled in.
using SnippetVarValues = QList<QPair<QString, QString>>;

// Each name once, in the order of its first appearance; names are case-sensitive.
QStringList extractSnippetVars(const QString &command);

// Fills the placeholders name by name in the list's order, every value inserted exactly as
// typed (no quoting, no special characters). A value holding the placeholder of a name filled
// later is filled too; placeholders of names not in the list stay as written.
QString applySnippetVars(const QString &command, const SnippetVarValues &values);
