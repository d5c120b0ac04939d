#pragma once
// IMAP's modified UTF-7 for mailbox names: printable ASCII stands for itself ("&" as "&-"),
// every other run of UTF-16 units goes between "&" and "-" in base64 with "," for "/".
#include <QByteArray>
#include <QString>
#include <optional>

namespace ImapUtf7 {
QByteArray encode(const QString &name);
// nullopt for a text that is not well-formed modified UTF-7.
std::optional<QString> decode(const QByteArray &wire);
} // namespace ImapUtf7
