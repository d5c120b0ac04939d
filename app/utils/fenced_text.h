#pragma once
// A message text cut into plain runs and fenced code blocks. The fence's shape (which tags,
// whether a line break must follow) differs between the readers, so each passes its own
// pattern: capture 1 is the tag, capture 2 the code.
#include <QList>
#include <QString>

class QRegularExpression;

struct FencedPart {
    QString text;     // for a code part: what lies between the fences, as written
    bool isCode = false;
    QString language; // the fence's tag; empty for text and for untagged fences
    bool operator==(const FencedPart &o) const = default;
};

// The parts in order; never empty (an empty text is one empty text part).
QList<FencedPart> splitFenced(const QString &text, const QRegularExpression &fence);
