#include "presentation/widgets/kit/layout_clear.h"

#include <QLayout>
#include <QWidget>

namespace Kit {

void clearLayout(QLayout *layout, ClearMode mode) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (mode == ClearMode::Now) {
                delete w;
            } else {
                w->hide();
                w->setProperty("discarded", true);
                if (mode == ClearMode::Detach) w->setParent(nullptr);
                w->deleteLater();
            }
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner, mode);
        }
        delete item;
    }
}

bool isDiscarded(const QWidget *widget, const QWidget *top) {
    for (const QWidget *w = widget; w && w != top; w = w->parentWidget())
        if (w->property("discarded").toBool()) return true;
    return false;
}

} // namespace Kit
