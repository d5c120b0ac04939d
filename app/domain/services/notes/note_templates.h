#pragma once
// The page templates of the notes tool's new-page menu. Keys are exact texts: "notulen",
// "standup", "prd"; any other key (the menu sends "blank") gives the blank page.
#include <QList>
#include <QString>

#include "domain/models/note.h"

struct NoteTemplate {
    QString title;
    QString icon;
    // Fresh ids, unchecked, indent 0.
    QList<NoteBlock> blocks;
};

namespace NoteTemplates {
NoteTemplate build(const QString &key);
}
