#include "presentation/widgets/kit/layout_button.h"

#include <QLayout>

namespace Kit {

QSize LayoutButton::sizeHint() const { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }

QSize LayoutButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }

bool LayoutButton::hasHeightForWidth() const { return layout() && layout()->hasHeightForWidth(); }

int LayoutButton::heightForWidth(int width) const {
    return layout() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width);
}

} // namespace Kit
