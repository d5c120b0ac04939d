#pragma once
// The address checks of the vibe session screen before it hands a preview to the system
// browser: the repairs of an address typed by hand, and whether what is left can be opened.
#include <QString>
#include <QUrl>
#include <optional>

namespace VibePreviewAddress {

// Trimmed; "http//:" (or https, two or more slashes before the colon) becomes "http://"; a
// leading "://" gets "https" before it; an address without a scheme gets "https://".
QString normalize(const QString &address);

// Why `address` cannot be opened (the parse error, or "URL tidak punya scheme atau host"), or
// none with the parsed address.
struct Parsed {
    QUrl url;
    QString problem; // empty: url is usable
};
Parsed parse(const QString &address);

} // namespace VibePreviewAddress
