#pragma once
// The hub's SQL formatter: a fixed sequence of text substitutions, no parser, blind to quotes
// and comments. Blanks collapse to one space; the 50 keywords are re-cased as whole words;
// each of the 23 clause entries between spaces starts a line, a two-word entry staying whole
// (INNER JOIN's JOIN, DELETE FROM's FROM start no line of their own); AND, OR and ON lines are
// indented by two spaces; ", " becomes a comma, a line feed and two spaces.
#include <QString>
#include <QStringList>

namespace SqlFormat {

const QStringList &keywords(); // the 50, in list order
const QStringList &clauses();  // the 23, in list order

QString format(const QString &text, bool upper);

} // namespace SqlFormat
