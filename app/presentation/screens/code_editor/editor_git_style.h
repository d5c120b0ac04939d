#pragma once
// The code face of the git panel and its dialogs, at a size in pixels.
#include <QFont>

#include "core/theme/app_theme.h"

namespace EditorGitStyle {
inline QFont mono(int pixels, int weight = QFont::Normal) {
    QFont f(AppTheme::codeFamily());
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    return f;
}
} // namespace EditorGitStyle
