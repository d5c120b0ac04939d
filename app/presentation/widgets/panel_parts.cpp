#include "presentation/widgets/panel_parts.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PanelParts {

QScrollArea *scrollColumn(const QString &name, QVBoxLayout **column, const QMargins &margins, int spacing) {
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *content = new QWidget;
    content->setObjectName(name);
    content->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(name));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(margins);
    col->setSpacing(spacing);
    scroll->setWidget(content);
    if (column) *column = col;
    return scroll;
}

} // namespace PanelParts
