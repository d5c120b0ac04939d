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
} // namespace PanelParts
