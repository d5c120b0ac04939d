#pragma once
// The QR generator's encoder over libqrencode: the text's UTF-8 bytes at one of the four
// levels, in the smallest version that holds them; and the drawing of modules whose edges sit
// at rounded cumulative positions, so neighbours touch with neither gap nor overlap.
#include <QColor>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace QrCode {

// The level table by index: labels, and the two-bit level indicators of the QR standard.
inline constexpr std::array<int, 4> kLevelCodes{1, 0, 3, 2};
inline constexpr std::array<const char *, 4> kLevelLabels{"L — 7%", "M — 15%", "Q — 25%", "H — 30%"};

struct Matrix {
    int width = 0;               // modules per side
    std::vector<bool> dark;      // row by row
    bool at(int x, int y) const { return dark[size_t(y) * size_t(width) + size_t(x)]; }
};

// No matrix when no version holds the text at that level (or for an empty text).
std::optional<Matrix> encode(const QString &text, int levelIndex);

// The modules in `square` (which keeps an inner margin of 10 on every side), filled in `fg`.
void paintModules(QPainter &painter, const QRectF &square, const Matrix &matrix, const QColor &fg);

} // namespace QrCode
