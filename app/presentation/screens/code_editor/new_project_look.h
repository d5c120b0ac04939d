#pragma once
// The look the new-project wizard and its database section share: section captions, choice
// chips marked in the template's colour, compact monospaced fields and tinted status boxes.
#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace NewProjectLook {

// A section's caption: small, bold, widely spaced, muted.
QLabel *sectionLabel(const QString &text, QWidget *parent);
QPushButton *chip(const QString &text, QWidget *parent);
// Chosen: tinted and bordered in the accent; else a plain outline.
void styleChip(QPushButton *chip, const QColor &accent, bool chosen);
// A one-line monospaced field with an optional leading Material icon.
QLineEdit *field(const QString &hint, const QString &icon, QWidget *parent);
// The border (and leading icon) in red while `error`.
void styleField(QLineEdit *field, bool error);
// A box tinted with the colour: an icon and the message, and an optional second line in a small
// monospaced font.
void styleTintedBox(QWidget *box, const QColor &color);

} // namespace NewProjectLook
