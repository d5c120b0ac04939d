#pragma once
// The code review screen's type: sizes are given in logical pixels and set in points (at 0.75
// point a pixel), so the half sizes of its small texts survive.
#include <QFont>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

namespace CodeReviewLook {

inline Kit::TextSize px(qreal pixels) { return Kit::pt(pixels * 0.75); }
inline QFont mono(qreal pixels, int weight = QFont::Normal) {
    QFont f(AppTheme::codeFamily());
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(pixels * 0.75);
    f.setWeight(QFont::Weight(weight));
    return f;
}

} // namespace CodeReviewLook
