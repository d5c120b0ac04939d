#pragma once
// Decoding, encoding and exact-size resampling of pictures, on QImage and without widgets, so a
// worker thread can run any of it on its own copy.
//
// Decoding picks the decoder from the bytes, never from a file name, and gives nothing on any
// failure (unknown data, damaged data, a picture above QImageReader's allocation limit). The
// encoders throw AppException with the library's own reason. Resampling always returns exactly
// the size asked for; the picture is stretched when the aspect ratio differs.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace ImageCodec {

// PNG, JPEG, WebP, BMP, GIF or TIFF; the first frame of an animation.
std::optional<QImage> decode(const QByteArray &bytes);
// Decoded straight to fit within `box` (keeping the aspect ratio), for thumbnails: JPEG decodes
// at the smaller size, so a 24-megapixel photo never stands in memory whole.
std::optional<QImage> decodeScaled(const QByteArray &bytes, QSize box);
// The size from the header alone where the format allows; nothing when the data is no picture
// of the six formats or the header gives no size.
std::optional<QSize> headerSize(const QByteArray &bytes);
// The file's format name as Qt names it ("png", "jpeg", ...), or empty.
QByteArray formatOf(const QByteArray &bytes);

QByteArray encodePng(const QImage &image);
// Every row filtered with Paeth, zlib level 6, 8-bit RGBA (libpng).
QByteArray encodePngPaeth(const QImage &image);
// quality 1 to 100.
QByteArray encodeJpeg(const QImage &image, int quality);
QByteArray encodeBmp(const QImage &image);
// 256-colour palette (giflib); pixels under half alpha take the transparent index.
QByteArray encodeGif(const QImage &image);
QByteArray encodeWebp(const QImage &image, int quality = 90);
QByteArray encodeTiff(const QImage &image);

// Bilinear, corner to corner, so the first and last pixels of a row keep their colours.
QImage resizeBilinear(const QImage &image, int width, int height);
// Each target pixel the mean of the source pixels it covers, weighted by the part covered.
QImage resizeArea(const QImage &image, int width, int height);

} // namespace ImageCodec
