#pragma once
// The batch resizer's job without its screen: the item record, the user's choices (mode, size
// presets, output formats), the records that go into and come out of a worker, the sizing rules,
// the encoder choice and the output file names.
//
// `resizeInWorker` reads nothing but its parameter, so a worker thread runs it on a copy. It gives
// nothing when the bytes match no decoder or a side of the target is not positive (the screen
// shows "imgresize_cannot_decode" for both), and throws AppException with the encoder's own reason
// when encoding fails.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace batch_resize {

enum class ResizeMode { byPixels, byPercentage };
enum class BatchStatus { waiting, processing, done, error };
enum class OutputFormat { keepOriginal, jpg, png, webp };

QList<OutputFormat> outputFormats();
QString outputFormatLabel(OutputFormat format);

enum class SizePresetId {
    custom,
    appStoreIcon,
    appStoreScreenshot67,
    appStoreScreenshot65,
    appStoreScreenshot55,
    appStoreScreenshotIpad,
    playIcon,
    playFeatureGraphic,
    playPhone,
    playTablet7,
    playTablet10,
    favicon16,
    favicon32,
    favicon192,
    favicon512,
    hd720,
    fullHd,
    qhd,
    uhd4k,
};

struct SizePreset {
    SizePresetId id;
    QString label;
    std::optional<int> width;
    std::optional<int> height;
};

// The 19 presets in menu order.
const QList<SizePreset> &sizePresets();
const SizePreset &sizePreset(SizePresetId id);

struct BatchItem {
    QString path;
    QString name;
    int width = 0;
    int height = 0;
    BatchStatus status = BatchStatus::waiting;
    int newWidth = 0;
    int newHeight = 0;
    std::optional<QString> error;
};

struct ResizeParams {
    QByteArray bytes;
    ResizeMode mode = ResizeMode::byPixels;
    int width = 0;
    int height = 0;
    int percent = 100;
    bool keepAspect = true;
    bool noUpscale = true;
    OutputFormat format = OutputFormat::keepOriginal;
    int quality = 90;
    QString inputExt; // with its dot, lower-cased; empty when the name has none
};

struct ResizeResult {
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

std::optional<ResizeResult> resizeInWorker(const ResizeParams &params);
std::optional<QImage> decodeImage(const QByteArray &bytes);

// The part of a name from its last dot, dot included; none when there is no dot or the only
// dot is the first character.
QString nameExtension(const QString &name);
QString nameBase(const QString &name);
// Without a dot.
QString outputExt(OutputFormat format, const QString &inputExt);
QString outputPath(const QString &outputDir, const QString &name, OutputFormat format);
// The field's text as a whole decimal number; 0 when it is not one.
int fieldNumber(const QString &text);

} // namespace batch_resize
