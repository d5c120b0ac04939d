#pragma once
// The provider kinds of the cloud domains screen, in the order of the vendor tiles: label,
// logo letters and colour, with the tip of the credential form. A kind outside the table shows
// its own text, the letters "C" and #6366F1.
#include <QColor>
#include <QList>
#include <QString>

namespace CloudKinds {

struct Kind {
    QString type;
    QString label;
    QString logo;
    QColor color;
    QString tip;
};

const QList<Kind> &all();
QString label(const QString &type);
QString logo(const QString &type);
QColor color(const QString &type);
// Empty for a kind outside the table.
QString tip(const QString &type);
// The colour of a record type's badge.
QColor recordTypeColor(const QString &recordType);

} // namespace CloudKinds
