#pragma once
// Text rules of the REST client's request editors, free of widgets: the query text written
// from parameter rows, the lenient query read, the bulk-edit lines, the {{name}} variables of
// a URL, the known header names with their completion, and the curl command of a tab.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace RestRequestText {

using Pairs = QList<QPair<QString, QString>>;

// The trimmed URL text cut before its first "?", then "?" and the pairs as query components
// (space "+", braces and every other reserved byte %XX); the base alone when there are none.
QString urlWithParams(const QString &urlText, const Pairs &params);
// The decoded query parameters of the trimmed URL text, in order, repeats kept; none when the
// text does not parse as a URL.
std::optional<Pairs> queryParams(const QString &urlText);

// One "key: value" line per pair, joined by line feeds.
QString bulkText(const Pairs &rows);
// The rows of a bulk text: split at the first colon, both sides trimmed; lines without a colon
// or with an empty key give nothing.
Pairs parseBulk(const QString &text);

// The names of {{name}} (letters, digits, underscore), distinct, in order of first appearance.
QStringList variableNames(const QString &url);

// The 81 header names the key field offers, in their fixed order.
const QStringList &knownHeaderNames();
// The names whose lower-cased form starts with the lower-cased query (not trimmed); all for
// an empty query.
QStringList headerSuggestions(const QString &query);

// A POSIX single-quoted word: each ' becomes '\''.
QString shellQuote(const QString &text);
// curl -X METHOD 'url', then one -H line per member of a headers JSON object and a -d line for
// a body of POST, PUT, PATCH or DELETE (line breaks as spaces); parts on " \\\n  " lines.
QString curlCommand(const QString &url, const QString &method, const QString &headersJson, const QString &body);

} // namespace RestRequestText
