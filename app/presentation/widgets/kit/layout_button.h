#pragma once
// A button whose size is its own layout's, as a plain widget's would be (a push button's own
// hint knows only its text): rows and cards that are clickable as a whole. Its own style sheet
// should set "padding: 0; min-height: 0;": the application's button rule would otherwise pin a
// minimum height of 34 pixels that a squeezed column then gives it.
#include <QPushButton>

namespace Kit {

class LayoutButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

} // namespace Kit
