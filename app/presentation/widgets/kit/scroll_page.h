#pragma once
// A frameless scroll area along one direction whose page shows what lies behind it (sheets and
// dialogs paint their own background): the area and its page, which the caller fills.
#include <QString>

class QScrollArea;
class QWidget;

namespace Kit {

struct ScrollPage {
    QScrollArea *area;
    QWidget *page;
};

// `name` names the area and `name` + "Page" the page, unless `pageName` is given.
ScrollPage scrollPage(QWidget *parent, const QString &name, Qt::Orientation along = Qt::Vertical,
                      const QString &pageName = QString());

} // namespace Kit
