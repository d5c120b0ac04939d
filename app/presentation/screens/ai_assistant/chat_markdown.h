#pragma once
// How the AI chat reads a message: plain text and fenced code blocks, nothing else (headings,
// emphasis, lists and links stay the characters the model sent). No widget here.
//
// The fence is "```" + a tag of word characters + one optional line break, the code (the
// shortest run up to the next "```"), "```". A tag may also end in "++" ("c++"). A fence that
// never closes is plain text, backticks included. Every character of the content lands in
// exactly one part, in order (the fences, their tags and the line break after a tag excepted).
#include <QList>
#include <QString>
#include <optional>

#include "utils/fenced_text.h"

namespace ChatMarkdown {

using TextPart = FencedPart;

// The parts in order; never empty (an empty content is one empty text part).
QList<TextPart> parseMarkdown(const QString &content);

// Whether a block is HTML: its tag is "html" or "htm" (any case), or its code holds
// "<!doctype html" or "<html" (any case).
bool isHtml(const QString &language, const QString &code);
// The code runner's language id for a block that is not HTML and whose tag (trimmed, any case)
// is one of the 25 runnable tags; none otherwise.
std::optional<QString> runnableLangId(const QString &language, const QString &code);
// The icon of a runner language id, "📄" for an id the runner lacks.
QString langEmoji(const QString &languageId);

} // namespace ChatMarkdown
