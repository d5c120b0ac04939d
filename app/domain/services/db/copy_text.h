#pragma once
// PostgreSQL's COPY text format: its escapes name bytes, so a field is undone as bytes (an
// escaped UTF-8 sequence becomes its character once the bytes are read as UTF-8).
#include <QByteArray>

namespace copy_text {

// Where the field that starts at `at` of a COPY text line of n bytes ends: the next tab that no
// backslash escapes (a backslash and a tab stand for a tab in the data), else n.
int fieldEnd(const char *s, int at, int n);

// One field of a COPY text line (not "\\N"), its escapes undone into `out`.
void unescapeField(const char *s, int n, QByteArray &out);

} // namespace copy_text
