#pragma once
// Editing a project's ".env" text, kept apart from the service so the reader builds without it.
#include <QString>

// The content with key set to value. A value that needs quoting is written in double quotes
// with backslash, double quote and line breaks escaped, so it stays one value.
QString envFileWithKey(const QString &content, const QString &key, const QString &value);
