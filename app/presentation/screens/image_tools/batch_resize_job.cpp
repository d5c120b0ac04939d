#include "presentation/screens/image_tools/batch_resize_job.h"

#include "core/utils/app_exception.h"
#include "utils/image_codec.h"

#include <QDir>
#include <algorithm>
#include <limits>

namespace batch_resize {

namespace {

// a / b rounded to the nearest integer, halves away from zero; b > 0.
qint64 jobRoundedDiv(qint64 a, qint64 b) {
    return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
}

int jobClampInt(qint64 v) {
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QList<OutputFormat> outputFormats() {
    return {OutputFormat::keepOriginal, OutputFormat::jpg, OutputFormat::png, OutputFormat::webp};
}

QString outputFormatLabel(OutputFormat format) {
    switch (format) {
    case OutputFormat::keepOriginal: return QStringLiteral("Keep original format");
    case OutputFormat::jpg: return QStringLiteral("JPG (kompresi tinggi)");
    case OutputFormat::png: return QStringLiteral("PNG (lossless)");
    case OutputFormat::webp: return QStringLiteral("WebP");
    }
    return {};
}

const QList<SizePreset> &sizePresets() {
    using P = SizePresetId;
    static const QList<SizePreset> presets{
        {P::custom, QStringLiteral("Custom"), std::nullopt, std::nullopt},
        {P::appStoreIcon, QStringLiteral("App Store · Icon 1024×1024"), 1024, 1024},
        {P::appStoreScreenshot67, QStringLiteral("App Store · iPhone 6.7\" (1290×2796)"), 1290, 2796},
        {P::appStoreScreenshot65, QStringLiteral("App Store · iPhone 6.5\" (1242×2688)"), 1242, 2688},
        {P::appStoreScreenshot55, QStringLiteral("App Store · iPhone 5.5\" (1242×2208)"), 1242, 2208},
        {P::appStoreScreenshotIpad, QStringLiteral("App Store · iPad 12.9\" (2048×2732)"), 2048, 2732},
        {P::playIcon, QStringLiteral("Play Store · Icon 512×512"), 512, 512},
        {P::playFeatureGraphic, QStringLiteral("Play Store · Feature 1024×500"), 1024, 500},
        {P::playPhone, QStringLiteral("Play Store · Phone 1080×1920"), 1080, 1920},
        {P::playTablet7, QStringLiteral("Play Store · Tablet 7\" (1280×800)"), 1280, 800},
        {P::playTablet10, QStringLiteral("Play Store · Tablet 10\" (1920×1200)"), 1920, 1200},
        {P::favicon16, QStringLiteral("Favicon 16×16"), 16, 16},
        {P::favicon32, QStringLiteral("Favicon 32×32"), 32, 32},
        {P::favicon192, QStringLiteral("Favicon 192×192"), 192, 192},
        {P::favicon512, QStringLiteral("Favicon 512×512"), 512, 512},
        {P::hd720, QStringLiteral("HD 720p (1280×720)"), 1280, 720},
        {P::fullHd, QStringLiteral("Full HD (1920×1080)"), 1920, 1080},
        {P::qhd, QStringLiteral("QHD (2560×1440)"), 2560, 1440},
        {P::uhd4k, QStringLiteral("4K UHD (3840×2160)"), 3840, 2160},
    };
    return presets;
}

const SizePreset &sizePreset(SizePresetId id) { return sizePresets().at(int(id)); }

std::optional<QImage> decodeImage(const QByteArray &bytes) { return ImageCodec::decode(bytes); }

std::optional<ResizeResult> resizeInWorker(const ResizeParams &p) {
    const std::optional<QImage> source = decodeImage(p.bytes);
    if (!source) return std::nullopt;
    const qint64 srcW = source->width(), srcH = source->height();
    qint64 w = 0, h = 0;
    if (p.mode == ResizeMode::byPercentage) {
        w = jobRoundedDiv(srcW * p.percent, 100);
        h = jobRoundedDiv(srcH * p.percent, 100);
    } else {
        w = p.width;
        h = p.height;
        if (p.keepAspect) {
            if (w > 0) h = jobRoundedDiv(w * srcH, srcW);
            else if (h > 0) w = jobRoundedDiv(h * srcW, srcH);
        }
    }
    if (w <= 0 || h <= 0) return std::nullopt;
    if (p.noUpscale && w >= srcW && h >= srcH) {
        w = srcW;
        h = srcH;
    }
    const QImage resized = (w == srcW && h == srcH) ? *source : ImageCodec::resizeBilinear(*source, jobClampInt(w), jobClampInt(h));
    if (resized.isNull()) throw AppException(QStringLiteral("Cannot resize the picture to %1×%2").arg(w).arg(h));

    const QString ext = p.inputExt;
    QByteArray bytes;
    const bool keep = p.format == OutputFormat::keepOriginal;
    if (p.format == OutputFormat::jpg || (keep && (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))))
        bytes = ImageCodec::encodeJpeg(resized, p.quality);
    else if (p.format == OutputFormat::webp || (keep && ext == QLatin1String(".webp")))
        bytes = ImageCodec::encodeWebp(resized);
    else if (keep && ext == QLatin1String(".gif"))
        bytes = ImageCodec::encodeGif(resized);
    else if (keep && ext == QLatin1String(".bmp"))
        bytes = ImageCodec::encodeBmp(resized);
    else if (keep && (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff")))
        bytes = ImageCodec::encodeTiff(resized);
    else
        bytes = ImageCodec::encodePng(resized);
    return ResizeResult{bytes, resized.width(), resized.height()};
}

QString nameExtension(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot);
}

QString nameBase(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

QString outputExt(OutputFormat format, const QString &inputExt) {
    switch (format) {
    case OutputFormat::jpg: return QStringLiteral("jpg");
    case OutputFormat::png: return QStringLiteral("png");
    case OutputFormat::webp: return QStringLiteral("webp");
    case OutputFormat::keepOriginal: break;
    }
    QString ext = inputExt.startsWith(QLatin1Char('.')) ? inputExt.mid(1) : inputExt;
    if (ext.isEmpty()) return QStringLiteral("png");
    if (ext == QLatin1String("jpeg")) return QStringLiteral("jpg");
    return ext;
}

QString outputPath(const QString &outputDir, const QString &name, OutputFormat format) {
    return QDir(outputDir).filePath(nameBase(name) + QStringLiteral("_resized.") +
                                    outputExt(format, nameExtension(name).toLower()));
}

int fieldNumber(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace batch_resize
