#pragma once
// The fixed accent colours screens use beside the theme's colour roles; the same in the light
// and the dark theme.
#include <QColor>

namespace AccentColors {
inline const QColor kGreen{0x10, 0xB9, 0x81};
inline const QColor kAmber{0xF5, 0x9E, 0x0B};
inline const QColor kRed{0xEF, 0x44, 0x44};
inline const QColor kBlue{0x3B, 0x82, 0xF6};
inline const QColor kViolet{0x8B, 0x5C, 0xF6};
inline const QColor kPink{0xEC, 0x48, 0x99};
inline const QColor kCyan{0x06, 0xB6, 0xD4};
inline const QColor kIndigo{0x63, 0x66, 0xF1};
inline const QColor kSky{0x0E, 0xA5, 0xE9};
inline const QColor kPurple{0xA8, 0x55, 0xF7};
} // namespace AccentColors
