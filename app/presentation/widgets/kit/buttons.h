#pragma once
// The small buttons of the explorer and the import and export tools: pills, filled and text
// buttons and flat icon buttons, with Material icons.
#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

namespace Kit {

// The text as a button, menu entry or tab shows it: "&" stays an ampersand instead of being
// taken as a mnemonic ("Save & Exit" is no "Save _Exit"). Every such label read from the string
// table goes through it; the kit's buttons do it themselves.
QString buttonText(const QString &text);

// A compact pill: icon (optional) and label in the colour on a tint of it with a border.
// tint/border are the opacities of the fill and the outline (12 %/30 % for the explorer's
// mini actions, 10 %/35 % for the bulk buttons).
QPushButton *pill(const QColor &color, const QString &icon, const QString &text, qreal tint = 0.12, qreal border = 0.30,
                  QWidget *parent = nullptr);
// A filled button in the colour (black text on amber, white on anything else).
QPushButton *filledButton(const QColor &color, const QString &icon, const QString &text, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, QWidget *parent = nullptr);
// A button with a border in the colour and its label and icon in it, on no fill.
QPushButton *outlinedButton(const QColor &color, const QString &icon, const QString &text, QWidget *parent = nullptr);
// A flat icon button with a tooltip.
QPushButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip, int size = 18,
                        QWidget *parent = nullptr);
void setButtonIcon(QPushButton *button, const QString &icon, const QColor &color, int size = 16);

} // namespace Kit
