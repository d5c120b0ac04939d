#include "domain/services/quick_utils/qr_code.h"

#include <QPainter>
#include <cmath>
#include <qrencode.h>

namespace QrCode {

namespace {
QRecLevel qrLevelOf(int index) {
    switch (index) {
    case 1:
        return QR_ECLEVEL_M;
    case 2:
        return QR_ECLEVEL_Q;
    case 3:
        return QR_ECLEVEL_H;
    default:
        return QR_ECLEVEL_L;
    }
}
} // namespace

std::optional<Matrix> encode(const QString &text, int levelIndex) {
    if (text.isEmpty()) return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // Version 0 asks for the smallest that fits; the string form splits into the denser modes
    // where it can (as the qrencode program does), a text holding NUL goes as plain bytes.
    QRcode *code = bytes.contains('\0')
                       ? QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                           qrLevelOf(levelIndex))
                       : QRcode_encodeString(bytes.constData(), 0, qrLevelOf(levelIndex), QR_MODE_8, 1);
    if (!code) return std::nullopt;
    Matrix m;
    m.width = code->width;
    m.dark.resize(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return m;
}

void paintModules(QPainter &painter, const QRectF &square, const Matrix &matrix, const QColor &fg) {
    if (matrix.width <= 0) return;
    const QRectF inner = square.adjusted(10, 10, -10, -10);
    const double step = inner.width() / matrix.width;
    // Edges at rounded cumulative positions in device pixels: a module ends where the next one
    // starts, whatever the module size.
    const QTransform t = painter.worldTransform();
    const double scale = t.m11() > 0 ? t.m11() : 1.0;
    auto edgeX = [&](int i) { return std::round((inner.left() + i * step) * scale) / scale; };
    auto edgeY = [&](int i) { return std::round((inner.top() + i * step) * scale) / scale; };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fg);
    for (int y = 0; y < matrix.width; ++y) {
        const double top = edgeY(y), bottom = edgeY(y + 1);
        for (int x = 0; x < matrix.width; ++x) {
            if (!matrix.at(x, y)) continue;
            // A run of dark modules in a row as one rectangle.
            int end = x;
            while (end + 1 < matrix.width && matrix.at(end + 1, y)) ++end;
            painter.drawRect(QRectF(QPointF(edgeX(x), top), QPointF(edgeX(end + 1), bottom)));
            x = end;
        }
    }
    painter.restore();
}

} // namespace QrCode
