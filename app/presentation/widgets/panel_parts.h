#pragma once
// Small pieces the connection screens and their panels build again and again.
#include <QColor>
#include <QMargins>
#include <QString>

class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace PanelParts {
// A frameless scroll area on a transparent content widget (object name `name`) with a column layout.
QScrollArea *scrollColumn(const QString &name, QVBoxLayout **column, const QMargins &margins = {}, int spacing = 0);
// Empties a layout of an earlier build: its widgets are hidden at once, marked with the property
// "discarded" and deleted on a later turn (one of them may be the button whose click asked for
// the rebuild).
void discard(QLayout *layout);
// True when `widget` or one of its ancestors below `top` waits for that deletion.
bool isDiscarded(const QWidget *widget, const QWidget *top);
} // namespace PanelParts
