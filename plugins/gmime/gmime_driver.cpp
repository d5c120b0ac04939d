#include "gmime_driver.h"

#include "gmime_mail.h"

GMimeDriver::GMimeDriver() = default;
void GMimeDriver::writeMessage(const MailDraft &draft, const QString &path) { GMimeMail::writeMessage(draft, path); }
MailContent GMimeDriver::read(const QByteArray &message) { return GMimeMail::read(message); }
QString GMimeDriver::decodeHeader(const QByteArray &raw) { return GMimeMail::decodeHeader(raw); }
