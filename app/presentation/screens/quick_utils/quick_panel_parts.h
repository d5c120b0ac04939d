#pragma once
// What the hub's text panels share: the one copy operation (plain text to the clipboard and a
// 1,200 ms snack bar) and the panel column (a bold title, a muted subtitle, rounded monospace
// inputs, results in bordered boxes, a copy button on each value), in the theme's colours.
#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace QuickUtils {

// The text on the clipboard and `message`, or the string table's "copied" text, as a snack bar.
void copyToClipboard(QWidget *anchor, const QString &text, const QString &message = {});
inline constexpr int kCopiedMessageMs = 1200;

// Fills `owner` with a vertically scrolling column headed by the title and subtitle; the
// returned layout is the column's body.
QVBoxLayout *panelColumn(QWidget *owner, const QString &objectName, const QString &title, const QString &subtitle);

QFont panelMonoFont(int pixelSize = 13);
// A monospace multi-line input at most `lines` high.
QPlainTextEdit *panelInput(const QString &objectName, const QString &hint, int lines);
// A bordered box; its layout is returned through `inner`.
QFrame *panelBox(const QString &objectName, QVBoxLayout **inner);
// The error text in the error colour on a faint error background (hidden while empty).
QLabel *panelErrorBox(const QString &objectName);
void setPanelError(QLabel *box, const QString &error);
QPushButton *panelCopyButton(const QString &objectName);
QLabel *panelValueLabel(const QString &text);

} // namespace QuickUtils
