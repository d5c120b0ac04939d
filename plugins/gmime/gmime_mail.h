#pragma once
// The GMime work behind the MIME module, as free functions (no Qt objects).
#include "domain/services/mail/mime_driver.h"

namespace GMimeMail {
void writeMessage(const MailDraft &draft, const QString &path);
MailContent read(const QByteArray &message);
QString decodeHeader(const QByteArray &raw);
} // namespace GMimeMail
