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

void discard(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setProperty("discarded", true);
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            discard(inner);
        }
        delete item;
    }
}

bool isDiscarded(const QWidget *widget, const QWidget *top) {
    for (const QWidget *w = widget; w && w != top; w = w->parentWidget())
        if (w->property("discarded").toBool()) return true;
    return false;
}

} // namespace PanelParts
