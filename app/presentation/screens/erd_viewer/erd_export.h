#pragma once
// The two exports of the diagram. The PNG is the canvas as drawn, at twice its size. The PDF
// is a catalogue: A4 landscape pages, tables in groups of four per section, the foreign-key
// list at the start, each table a box of up to 20 column rows. The markers 🔑 and 🔗 and the
// arrow → are drawn in Symbola (fonts-symbola), whose vector glyphs embed in the file;
// everything else uses the writer's default font.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "presentation/screens/erd_viewer/erd_model.h"

namespace erd {

inline constexpr qreal kPdfBoxWidth = 370;
inline constexpr int kPdfRows = 20;
inline constexpr int kPdfGroup = 4;

// documents folder + "/ERD_" + name + "_" + milliseconds + extension (".png", ".pdf"); the
// name is the database made safe (exportName), or "export" without one.
QString exportPath(const QString &folder, const std::optional<QString> &database, qint64 milliseconds,
                   const QString &extension);

// The PDF document's bytes; throws AppException when the writer fails.
QByteArray buildPdf(const QList<_ErdTable> &tables, const QList<_ErdRelation> &relations, const QString &name);

} // namespace erd
