#include "utils/image_codec.h"

#include "core/utils/app_exception.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <png.h>

namespace ImageCodec {

namespace {

bool codecFormatAllowed(const QByteArray &format) {
    static const QList<QByteArray> allowed{"png", "jpeg", "jpg", "webp", "bmp", "gif", "tiff", "tif"};
    return allowed.contains(format.toLower());
}

// A reader over the bytes that picks its decoder from the content alone.
struct CodecReader {
    QBuffer buffer;
    QImageReader reader;
    explicit CodecReader(const QByteArray &bytes) {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
    }
    bool knownFormat() { return codecFormatAllowed(reader.format()); }
};

QByteArray writeWithQt(const QImage &image, const char *format, int quality) {
    if (image.isNull()) throw AppException(QStringLiteral("There is no picture to encode"));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image))
        throw AppException(QStringLiteral("Cannot encode %1: %2")
                               .arg(QString::fromLatin1(format).toUpper(), writer.errorString()));
    return out;
}

struct PngSink {
    QByteArray *out;
};

void codecPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    sink->out->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void codecPngFlush(png_structp) {}

int codecGifWrite(GifFileType *gif, const GifByteType *data, int length) {
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

QString codecGifError(int code) {
    const char *text = GifErrorString(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("GIF error %1").arg(code);
}

// Source sample positions of the bilinear map: corner to corner, the centre for one pixel.
double codecBilinearPos(int i, int target, int source) {
    if (target <= 1 || source <= 1) return (source - 1) / 2.0;
    return double(i) * (source - 1) / (target - 1);
}

} // namespace

std::optional<QImage> decode(const QByteArray &bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    CodecReader codec(bytes);
    if (!codec.knownFormat()) return std::nullopt;
    QImageReader &reader = codec.reader;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return image;
}

std::optional<QImage> decodeScaled(const QByteArray &bytes, QSize box) {
    if (bytes.isEmpty() || box.isEmpty()) return std::nullopt;
    CodecReader codec(bytes);
    if (!codec.knownFormat()) return std::nullopt;
    QImageReader &reader = codec.reader;
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<QSize> headerSize(const QByteArray &bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    CodecReader codec(bytes);
    if (!codec.knownFormat()) return std::nullopt;
    QImageReader &reader = codec.reader;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    return size;
}

QByteArray formatOf(const QByteArray &bytes) {
    CodecReader codec(bytes);
    return codec.knownFormat() ? codec.reader.format() : QByteArray();
}

QByteArray encodePng(const QImage &image) { return writeWithQt(image, "png", -1); }

QByteArray encodePngPaeth(const QImage &image) {
    if (image.isNull()) throw AppException(QStringLiteral("There is no picture to encode"));
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<png_bytep> rows(static_cast<size_t>(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y) rows[size_t(y)] = const_cast<png_bytep>(rgba.constScanLine(y));
    QByteArray out;
    PngSink sink{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw AppException(QStringLiteral("Cannot start the PNG encoder"));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw AppException(QStringLiteral("Cannot start the PNG encoder"));
    }
    // libpng reports errors by longjmp; nothing with a destructor is made after this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw AppException(QStringLiteral("Cannot encode PNG"));
    }
    png_set_write_fn(png, &sink, codecPngWrite, codecPngFlush);
    png_set_IHDR(png, info, png_uint_32(rgba.width()), png_uint_32(rgba.height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray encodeJpeg(const QImage &image, int quality) {
    // JPEG has no alpha: transparent parts go on white rather than black.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    if (!image.isNull()) {
        QImage src = image.convertToFormat(QImage::Format_ARGB32);
        if (!src.hasAlphaChannel()) {
            opaque = image.convertToFormat(QImage::Format_RGB32);
        } else {
            for (int y = 0; y < src.height(); ++y) {
                const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
                QRgb *d = reinterpret_cast<QRgb *>(opaque.scanLine(y));
                for (int x = 0; x < src.width(); ++x) {
                    const int a = qAlpha(s[x]);
                    auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                    d[x] = qRgb(mix(qRed(s[x])), mix(qGreen(s[x])), mix(qBlue(s[x])));
                }
            }
        }
    }
    return writeWithQt(image.isNull() ? QImage() : opaque, "jpeg", qBound(1, quality, 100));
}

QByteArray encodeBmp(const QImage &image) { return writeWithQt(image, "bmp", -1); }

QByteArray encodeWebp(const QImage &image, int quality) { return writeWithQt(image, "webp", qBound(0, quality, 100)); }

QByteArray encodeTiff(const QImage &image) { return writeWithQt(image, "tiff", -1); }

QByteArray encodeGif(const QImage &image) {
    if (image.isNull()) throw AppException(QStringLiteral("There is no picture to encode"));
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const bool transparent = argb.hasAlphaChannel() && [&] {
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb *s = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(s[x]) < 128) return true;
        }
        return false;
    }();
    // Qt picks the palette (exact when the picture has at most 256 colours); with transparency
    // one entry stays free for the transparent index.
    const QImage opaque = argb.convertToFormat(QImage::Format_RGB32);
    QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> table = indexed.colorTable();
    if (transparent && table.size() >= 256) {
        table.resize(255);
        indexed = opaque.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
        table = indexed.colorTable();
    }
    const int transparentIndex = transparent ? int(table.size()) : -1;
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    for (int i = 0; i < table.size() && i < 256; ++i)
        colours[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                          GifByteType(qBlue(table[i]))};

    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, codecGifWrite, &error);
    if (!gif) throw AppException(QStringLiteral("Cannot encode GIF: %1").arg(codecGifError(error)));
    auto fail = [&](GifFileType *file) {
        const int code = file->Error;
        int closeError = 0;
        EGifCloseFile(file, &closeError);
        return AppException(QStringLiteral("Cannot encode GIF: %1").arg(codecGifError(code)));
    };
    EGifSetGifVersion(gif, true);
    ColorMapObject *map = GifMakeMapObject(256, colours.data());
    if (!map) throw fail(gif);
    const int putScreen = EGifPutScreenDesc(gif, argb.width(), argb.height(), 8, 0, map);
    GifFreeMapObject(map);
    if (putScreen == GIF_ERROR) throw fail(gif);
    if (transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = 0;
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR) throw fail(gif);
    }
    if (EGifPutImageDesc(gif, 0, 0, argb.width(), argb.height(), false, nullptr) == GIF_ERROR) throw fail(gif);
    std::vector<GifPixelType> line(static_cast<size_t>(argb.width()));
    for (int y = 0; y < argb.height(); ++y) {
        const uchar *idx = indexed.constScanLine(y);
        const QRgb *src = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            line[size_t(x)] = (transparentIndex >= 0 && qAlpha(src[x]) < 128) ? GifPixelType(transparentIndex)
                                                                             : GifPixelType(idx[x]);
        if (EGifPutLine(gif, line.data(), argb.width()) == GIF_ERROR) throw fail(gif);
    }
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        throw AppException(QStringLiteral("Cannot encode GIF: %1").arg(codecGifError(error)));
    return out;
}

QImage resizeBilinear(const QImage &image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0) return {};
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage dst(width, height, QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    std::vector<int> x0(static_cast<size_t>(width)), x1(static_cast<size_t>(width));
    std::vector<double> fx(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double p = codecBilinearPos(x, width, sw);
        x0[size_t(x)] = qBound(0, int(std::floor(p)), sw - 1);
        x1[size_t(x)] = qMin(x0[size_t(x)] + 1, sw - 1);
        fx[size_t(x)] = p - x0[size_t(x)];
    }
    for (int y = 0; y < height; ++y) {
        const double py = codecBilinearPos(y, height, sh);
        const int y0 = qBound(0, int(std::floor(py)), sh - 1);
        const int y1 = qMin(y0 + 1, sh - 1);
        const double fy = py - y0;
        const QRgb *r0 = reinterpret_cast<const QRgb *>(src.constScanLine(y0));
        const QRgb *r1 = reinterpret_cast<const QRgb *>(src.constScanLine(y1));
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb a = r0[x0[size_t(x)]], b = r0[x1[size_t(x)]], c = r1[x0[size_t(x)]], d = r1[x1[size_t(x)]];
            const double wx = fx[size_t(x)];
            auto mix = [&](int (*channel)(QRgb)) {
                const double top = channel(a) + (channel(b) - channel(a)) * wx;
                const double bottom = channel(c) + (channel(d) - channel(c)) * wx;
                return qBound(0, int(std::lround(top + (bottom - top) * fy)), 255);
            };
            out[x] = qRgba(mix(qRed), mix(qGreen), mix(qBlue), mix(qAlpha));
        }
    }
    return dst.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QImage resizeArea(const QImage &image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0) return {};
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    // Coverage weights of one axis: target cell i spans [i*scale, (i+1)*scale) in source pixels.
    struct Span {
        int first = 0;
        std::vector<double> weights;
    };
    auto spans = [](int target, int source) {
        std::vector<Span> result(static_cast<size_t>(target));
        const double scale = double(source) / target;
        for (int i = 0; i < target; ++i) {
            const double lo = i * scale, hi = (i + 1) * scale;
            Span &span = result[size_t(i)];
            span.first = qBound(0, int(std::floor(lo)), source - 1);
            const int last = qBound(span.first, int(std::ceil(hi)) - 1, source - 1);
            for (int s = span.first; s <= last; ++s)
                span.weights.push_back((qMin(hi, double(s + 1)) - qMax(lo, double(s))) / scale);
        }
        return result;
    };
    const std::vector<Span> xs = spans(width, sw), ys = spans(height, sh);
    // Horizontal pass into doubles, then the vertical one.
    std::vector<double> rows(size_t(sh) * size_t(width) * 4);
    for (int y = 0; y < sh; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        double *out = rows.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            const Span &span = xs[size_t(x)];
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const QRgb p = line[span.first + int(k)];
                const double w = span.weights[k];
                acc[0] += qRed(p) * w;
                acc[1] += qGreen(p) * w;
                acc[2] += qBlue(p) * w;
                acc[3] += qAlpha(p) * w;
            }
            std::memcpy(out + size_t(x) * 4, acc, sizeof acc);
        }
    }
    QImage dst(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const Span &span = ys[size_t(y)];
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const double *p = rows.data() + (size_t(span.first) + k) * size_t(width) * 4 + size_t(x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * span.weights[k];
            }
            auto v = [&](int c) { return qBound(0, int(std::lround(acc[c])), 255); };
            const int a = v(3);
            out[x] = qRgba(qMin(v(0), a), qMin(v(1), a), qMin(v(2), a), a);
        }
    }
    return dst.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace ImageCodec
