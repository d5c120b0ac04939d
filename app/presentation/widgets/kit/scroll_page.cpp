#include "presentation/widgets/kit/scroll_page.h"

#include <QScrollArea>

namespace Kit {

ScrollPage scrollPage(QWidget *parent, const QString &name, Qt::Orientation along, const QString &pageName) {
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    if (along == Qt::Vertical) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    auto *page = new QWidget(area);
    const QString pageId = pageName.isEmpty() ? name + QStringLiteral("Page") : pageName;
    page->setObjectName(pageId);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(pageId));
    area->setWidget(page);
    return {area, page};
}

} // namespace Kit
