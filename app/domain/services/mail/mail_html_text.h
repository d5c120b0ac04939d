#pragma once
// The text the message view shows for a message that has only an HTML part: style and script
// elements dropped, line breaks and the ends of paragraph-like elements as newlines, every other
// tag dropped, six entities decoded once, runs of blank lines cut to one, the ends trimmed.
// Spaces and line breaks of the source stay as written. Linear in the input's length whatever
// it holds (unclosed elements, a sea of "<"), since it reads fetched mail.
#include <QString>

namespace MailText {
QString _htmlToText(const QString &html);
} // namespace MailText
