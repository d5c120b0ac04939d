#pragma once
// The WebSocket tester's texts: how a received message reads, JSON shown formatted, the ping
// it sends, the time connected and the saved-address list. Plain functions over any input (the
// fuzz target runs them on whatever a peer may send).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace WsText {

// True when the whole text is one JSON value (a bare number, string, true, false or null too).
bool isJson(const QString &text);
// Two spaces per level, one member or element per line, ": " after a key, members in their own
// order; the text unchanged when it does not parse.
QString tryFormatJson(const QString &text);
// A byte message: its byte values in decimal inside square brackets ("[1, 2, 3]").
QString binaryText(const QByteArray &bytes);
// {"type":"ping","ts":ms}, compact.
QString pingText(qint64 epochMs);
// "45s", "3m 7s", "1h 5m" for the whole seconds elapsed (negative counts as 0).
QString connectedDuration(qint64 elapsedMs);

inline constexpr int kSavedUrlLimit = 10;
// The list after a successful connect to `typed` (trimmed, unresolved): new addresses go first
// and the list keeps its first ten; a blank or already saved address changes nothing.
QStringList savedUrlsAfter(const QStringList &saved, const QString &typed);

} // namespace WsText
