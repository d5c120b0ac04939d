#pragma once
// Light and dark themes. Minimal palettes until the full themes land.
#include <QPalette>

namespace AppTheme {
QPalette lightTheme();
QPalette darkTheme();
// Applies the theme to the whole application.
void apply(bool dark);
} // namespace AppTheme
