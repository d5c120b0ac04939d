#include "presentation/screens/image_tools/image_pixel_ops.h"

#include "presentation/screens/image_tools/image_editor_model.h"
#include "utils/image_codec.h"

#include <QPoint>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace image_editor {

namespace {

QImage pixelRgba(const QImage &image) { return image.convertToFormat(QImage::Format_RGBA8888); }

inline uchar pixelClamp(double v) { return uchar(std::clamp(std::lround(v), 0L, 255L)); }

inline double pixelLuma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// The reader of a channel with the edges replicated.
struct PixelPlane {
    const QImage &image;
    int w;
    int h;
    const uchar *at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return image.constScanLine(y) + size_t(x) * 4;
    }
};

} // namespace

Adjustments adjustmentsOf(const QVariantMap &values) {
    Adjustments a;
    auto read = [&](const char *key, double &into) {
        const auto it = values.constFind(QString::fromLatin1(key));
        if (it != values.constEnd()) into = it->toDouble();
    };
    read("brightness", a.brightness);
    read("contrast", a.contrast);
    read("saturation", a.saturation);
    read("hue", a.hue);
    read("gamma", a.gamma);
    read("exposure", a.exposure);
    return a;
}

QVariantMap adjustmentMap(const Adjustments &a) {
    return {{QStringLiteral("brightness"), a.brightness}, {QStringLiteral("contrast"), a.contrast},
            {QStringLiteral("saturation"), a.saturation}, {QStringLiteral("hue"), a.hue},
            {QStringLiteral("gamma"), a.gamma},           {QStringLiteral("exposure"), a.exposure}};
}

QImage adjustColours(const QImage &image, const Adjustments &a) {
    // On channels in 0..1, in this order, unclamped until the end:
    //   exposure    c × 2^e (negative stops darken)
    //   brightness  c × b
    //   contrast    (c − 0.5) × k + 0.5
    //   saturation  L + (c − L) × s, L = 0.299 r + 0.587 g + 0.114 b
    //   hue         the hue-rotation matrix about the grey axis (luma 0.213/0.715/0.072)
    //   gamma       max(c, 0)^γ
    // then rounded to 0..255 once. Alpha is kept. A neutral step is skipped, so all six
    // neutral give the source's pixels.
    QImage out = pixelRgba(image);
    const double gain = std::exp2(a.exposure) * a.brightness;
    const bool doGain = gain != 1.0;
    const bool doContrast = a.contrast != 1.0;
    const bool doSaturation = a.saturation != 1.0;
    const bool doHue = std::fmod(a.hue, 360.0) != 0.0;
    const bool doGamma = a.gamma != 1.0;
    const double rad = qDegreesToRadians(a.hue);
    const double cs = std::cos(rad);
    const double sn = std::sin(rad);
    const double m[9] = {0.213 + cs * 0.787 - sn * 0.213, 0.715 - cs * 0.715 - sn * 0.715, 0.072 - cs * 0.072 + sn * 0.928,
                         0.213 - cs * 0.213 + sn * 0.143, 0.715 + cs * 0.285 + sn * 0.140, 0.072 - cs * 0.072 - sn * 0.283,
                         0.213 - cs * 0.213 - sn * 0.787, 0.715 - cs * 0.715 + sn * 0.715, 0.072 + cs * 0.928 + sn * 0.072};
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            double c[3] = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
            if (doGain)
                for (double &v : c) v *= gain;
            if (doContrast)
                for (double &v : c) v = (v - 0.5) * a.contrast + 0.5;
            if (doSaturation) {
                const double l = pixelLuma(c[0], c[1], c[2]);
                for (double &v : c) v = l + (v - l) * a.saturation;
            }
            if (doHue) {
                const double r = c[0], g = c[1], b = c[2];
                c[0] = m[0] * r + m[1] * g + m[2] * b;
                c[1] = m[3] * r + m[4] * g + m[5] * b;
                c[2] = m[6] * r + m[7] * g + m[8] * b;
            }
            if (doGamma)
                for (double &v : c) v = std::pow(std::max(v, 0.0), a.gamma);
            for (int i = 0; i < 3; ++i) p[i] = pixelClamp(c[i] * 255.0);
        }
    }
    return out;
}

QImage gaussianBlur(const QImage &image, int radius) {
    // Separable: 2r + 1 taps of exp(−i² / 2σ²), σ = 2r / 3, normalised to sum 1, edges
    // replicated; all four channels.
    QImage src = pixelRgba(image);
    if (radius < 1 || src.isNull()) return src;
    const double sigma = 2.0 * radius / 3.0;
    std::vector<double> taps(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += taps[size_t(i + radius)] = std::exp(-(i * i) / (2.0 * sigma * sigma));
    for (double &t : taps) t /= sum;
    const int w = src.width(), h = src.height();
    std::vector<double> mid(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const uchar *row = src.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const uchar *q = row + size_t(std::clamp(x + i, 0, w - 1)) * 4;
                const double t = taps[size_t(i + radius)];
                for (int k = 0; k < 4; ++k) acc[k] += t * q[k];
            }
            double *o = &mid[(size_t(y) * size_t(w) + size_t(x)) * 4];
            for (int k = 0; k < 4; ++k) o[k] = acc[k];
        }
    }
    QImage out(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar *o = out.scanLine(y);
        for (int x = 0; x < w; ++x, o += 4) {
            double acc[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const double *q = &mid[(size_t(std::clamp(y + i, 0, h - 1)) * size_t(w) + size_t(x)) * 4];
                const double t = taps[size_t(i + radius)];
                for (int k = 0; k < 4; ++k) acc[k] += t * q[k];
            }
            for (int k = 0; k < 4; ++k) o[k] = pixelClamp(acc[k]);
        }
    }
    return out;
}

QImage convolve3x3(const QImage &image, const double kernel[9], double offset) {
    // out = Σ kernel × neighbour + offset on red, green and blue, edges replicated; alpha kept.
    QImage src = pixelRgba(image);
    QImage out = src.copy();
    const PixelPlane plane{src, src.width(), src.height()};
    for (int y = 0; y < src.height(); ++y) {
        uchar *o = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x, o += 4) {
            double acc[3] = {offset, offset, offset};
            for (int ky = -1; ky <= 1; ++ky)
                for (int kx = -1; kx <= 1; ++kx) {
                    const double k = kernel[(ky + 1) * 3 + (kx + 1)];
                    if (k == 0) continue;
                    const uchar *q = plane.at(x + kx, y + ky);
                    for (int c = 0; c < 3; ++c) acc[c] += k * q[c];
                }
            for (int c = 0; c < 3; ++c) o[c] = pixelClamp(acc[c]);
        }
    }
    return out;
}

QImage sobelGrey(const QImage &image) {
    // Sobel on the luminance (0.299/0.587/0.114), magnitude √(gx² + gy²) clamped to 0..255,
    // written as grey; alpha kept.
    QImage src = pixelRgba(image);
    const int w = src.width(), h = src.height();
    std::vector<double> luma(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *p = src.constScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) luma[size_t(y) * size_t(w) + size_t(x)] = pixelLuma(p[0], p[1], p[2]);
    }
    auto at = [&](int x, int y) { return luma[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1))]; };
    QImage out = src.copy();
    for (int y = 0; y < h; ++y) {
        uchar *o = out.scanLine(y);
        for (int x = 0; x < w; ++x, o += 4) {
            const double gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                              (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const double gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                              (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const uchar g = pixelClamp(std::sqrt(gx * gx + gy * gy));
            o[0] = o[1] = o[2] = g;
        }
    }
    return out;
}

QImage pixelate(const QImage &image, int size) {
    // Each size × size block takes its top-left pixel, alpha included.
    QImage out = pixelRgba(image);
    if (size <= 1) return out;
    for (int y = 0; y < out.height(); ++y) {
        uchar *row = out.scanLine(y);
        const uchar *top = out.constScanLine(y - y % size);
        for (int x = 0; x < out.width(); ++x) {
            const uchar *q = top + size_t(x - x % size) * 4;
            std::copy(q, q + 4, row + size_t(x) * 4);
        }
    }
    return out;
}

QImage vignette(const QImage &image) {
    // d = distance from the centre with x over the width and y over the height, so the middle
    // of an edge is 0.5 and a corner 0.707; t = smoothstep(0.3, 0.85, d) = u²(3 − 2u);
    // red, green and blue × (1 − 0.9 t). Alpha kept.
    QImage out = pixelRgba(image);
    const double w = out.width(), h = out.height();
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        const double dy = (y + 0.5) / h - 0.5;
        for (int x = 0; x < out.width(); ++x, p += 4) {
            const double dx = (x + 0.5) / w - 0.5;
            const double u = std::clamp((std::sqrt(dx * dx + dy * dy) - 0.3) / (0.85 - 0.3), 0.0, 1.0);
            const double f = 1.0 - 0.9 * u * u * (3.0 - 2.0 * u);
            for (int c = 0; c < 3; ++c) p[c] = pixelClamp(p[c] * f);
        }
    }
    return out;
}

QImage sepiaTone(const QImage &image) {
    // The sepia tone matrix at full strength:
    //   R = 0.393 r + 0.769 g + 0.189 b
    //   G = 0.349 r + 0.686 g + 0.168 b
    //   B = 0.272 r + 0.534 g + 0.131 b
    // clamped; alpha kept.
    QImage out = pixelRgba(image);
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            const double r = p[0], g = p[1], b = p[2];
            p[0] = pixelClamp(0.393 * r + 0.769 * g + 0.189 * b);
            p[1] = pixelClamp(0.349 * r + 0.686 * g + 0.168 * b);
            p[2] = pixelClamp(0.272 * r + 0.534 * g + 0.131 * b);
        }
    }
    return out;
}

QImage invertColours(const QImage &image) {
    // 255 − c on red, green and blue; alpha kept.
    QImage out = pixelRgba(image);
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4)
            for (int c = 0; c < 3; ++c) p[c] = uchar(255 - p[c]);
    }
    return out;
}

QImage addNoise(const QImage &image, double sigma) {
    // c + N(0, σ) on red, green and blue independently, σ in channel units, from a generator
    // seeded afresh for every job; alpha kept.
    QImage out = pixelRgba(image);
    std::random_device seed;
    std::mt19937 gen(seed());
    std::normal_distribution<double> normal(0.0, std::max(sigma, 0.0));
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4)
            for (int c = 0; c < 3; ++c) p[c] = pixelClamp(p[c] + normal(gen));
    }
    return out;
}

QImage sketch(const QImage &image) {
    // Sobel, then inverted: dark lines on white; the Sobel output is grey already.
    return invertColours(sobelGrey(image));
}

QImage applyFilter(const QImage &image, const QString &name, const QVariantMap &parameters) {
    static const double kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    static const double kEmboss[9] = {1.5, 0, 0, 0, 0, 0, 0, 0, -1.5};
    if (name == QLatin1String("blur")) return gaussianBlur(image, parameters.value(QStringLiteral("radius"), 5).toInt());
    if (name == QLatin1String("sharpen")) return convolve3x3(image, kSharpen, 0);
    if (name == QLatin1String("emboss")) return convolve3x3(image, kEmboss, 127);
    if (name == QLatin1String("edge")) return sobelGrey(image);
    if (name == QLatin1String("pixelate")) return pixelate(image, parameters.value(QStringLiteral("size"), 10).toInt());
    if (name == QLatin1String("vignette")) return vignette(image);
    if (name == QLatin1String("sepia")) return sepiaTone(image);
    if (name == QLatin1String("invert")) return invertColours(image);
    if (name == QLatin1String("noise")) return addNoise(image, parameters.value(QStringLiteral("sigma"), 20.0).toDouble());
    if (name == QLatin1String("sketch")) return sketch(image);
    return pixelRgba(image);
}

QImage removeBackground(const QImage &image, int tolerance) {
    QImage out = pixelRgba(image);
    const int w = out.width(), h = out.height();
    if (w <= 0 || h <= 0) return out;
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    auto px = [&](qsizetype index) { return bits + (index / w) * stride + (index % w) * 4; };
    // The mean of the 25 pixels around (x, y), coordinates limited to the picture, integer
    // division.
    auto sampleCorner = [&](int x, int y) {
        int sum[3] = {0, 0, 0};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const uchar *p = px(qsizetype(std::clamp(y + dy, 0, h - 1)) * w + std::clamp(x + dx, 0, w - 1));
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
            }
        return std::array<int, 3>{sum[0] / 25, sum[1] / 25, sum[2] / 25};
    };
    const int limit = 3 * tolerance;
    const qsizetype count = qsizetype(w) * h;
    auto floodFill = [&](int x, int y, const std::array<int, 3> &ref) {
        std::vector<bool> visited(size_t(count), false);
        std::vector<qsizetype> stack{qsizetype(y) * w + x};
        while (!stack.empty()) {
            const qsizetype index = stack.back();
            stack.pop_back();
            if (visited[size_t(index)]) continue;
            visited[size_t(index)] = true;
            const int col = int(index % w);
            const int row = int(index / w);
            uchar *p = px(index);
            if (p[3] == 0) continue;
            const int distance = std::abs(p[0] - ref[0]) + std::abs(p[1] - ref[1]) + std::abs(p[2] - ref[2]);
            if (distance > limit) continue;
            p[0] = p[1] = p[2] = p[3] = 0;
            if (col + 1 < w) stack.push_back(index + 1);
            if (col > 0) stack.push_back(index - 1);
            if (row + 1 < h) stack.push_back(index + w);
            if (row > 0) stack.push_back(index - w);
        }
    };
    const std::array<QPoint, 4> corners{QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)};
    for (const QPoint &c : corners) floodFill(c.x(), c.y(), sampleCorner(c.x(), c.y()));
    return out;
}

QString faviconCaptionKey(int size) {
    switch (size) {
    case 16: return QStringLiteral("img_favicon_tab");
    case 32: return QStringLiteral("img_favicon_retina");
    case 48: return QStringLiteral("img_favicon_desktop");
    case 64: return QStringLiteral("img_favicon_icon");
    case 128: return QStringLiteral("img_favicon_app");
    case 180: return QStringLiteral("img_favicon_apple");
    case 192: return QStringLiteral("img_favicon_android");
    case 512: return QStringLiteral("img_favicon_pwa");
    default: return {};
    }
}

QMap<int, QByteArray> faviconSet(const QImage &image) {
    QMap<int, QByteArray> set;
    for (int s : faviconSizes()) set.insert(s, encodeImage(ImageCodec::resizeArea(image, s, s), QStringLiteral("PNG")));
    return set;
}

QString faviconFileName(int size) { return QStringLiteral("favicon-%1x%1.png").arg(size); }

QString faviconSnippet() {
    QStringList lines{QStringLiteral("<head>")};
    for (int s : faviconSizes())
        lines << QStringLiteral("  <link rel=\"icon\" type=\"image/png\" sizes=\"%1x%1\" href=\"favicon-%1x%1.png\">").arg(s);
    lines << QStringLiteral("  <link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"favicon-180x180.png\">");
    lines << QStringLiteral("</head>");
    return lines.join(QLatin1Char('\n'));
}

} // namespace image_editor
