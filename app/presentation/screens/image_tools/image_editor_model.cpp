#include "presentation/screens/image_tools/image_editor_model.h"

#include "core/l10n/app_strings.h"
#include "utils/image_codec.h"

#include <QtMath>
#include <cmath>

namespace image_editor {

namespace {
constexpr QRgb kSlate = 0x64748B;
constexpr QRgb kBlue = 0x3B82F6;
constexpr QRgb kViolet = 0x8B5CF6;
constexpr QRgb kAmber = 0xF59E0B;
constexpr QRgb kCyan = 0x06B6D4;
constexpr QRgb kPink = 0xEC4899;
constexpr QRgb kGreen = 0x10B981;

int editorToolIndex(Tool tool) { return int(tool); }
} // namespace

const std::array<ToolRow, kToolCount> &toolTable() {
    static const std::array<ToolRow, kToolCount> rows{{
        {Tool::select, "select", "img_tool_select", "touch_app", kSlate},
        {Tool::brightness, "brightness", "img_tool_brightness", "brightness_6", kBlue},
        {Tool::contrast, "contrast", "img_tool_contrast", "contrast", kBlue},
        {Tool::saturation, "saturation", "img_tool_saturation", "color_lens", kViolet},
        {Tool::hue, "hue", "img_tool_hue", "palette", kViolet},
        {Tool::exposure, "exposure", "img_tool_exposure", "wb_sunny", kBlue},
        {Tool::gamma, "gamma", "img_tool_gamma", "tonality", kBlue},
        {Tool::blur, "blur", "img_tool_gaussian_blur", "blur_on", kAmber},
        {Tool::sharpen, "sharpen", "img_tool_sharpen", "deblur", kAmber},
        {Tool::emboss, "emboss", "img_tool_emboss", "filter", kAmber},
        {Tool::edge, "edge", "img_tool_edge", "border_style", kAmber},
        {Tool::pixelate, "pixelate", "img_tool_pixelate", "grid_on", kAmber},
        {Tool::vignette, "vignette", "img_tool_vignette", "vignette", kAmber},
        {Tool::sepia, "sepia", "img_tool_sepia", "photo_filter", kAmber},
        {Tool::invert, "invert", "img_tool_invert_colors", "invert_colors_on", kAmber},
        {Tool::noise, "noise", "img_tool_noise", "grain", kAmber},
        {Tool::sketch, "sketch", "img_tool_sketch", "draw", kAmber},
        {Tool::resize, "resize", "img_tool_resize", "photo_size_select_large", kCyan},
        {Tool::crop, "crop", "img_tool_crop", "crop", kCyan},
        {Tool::rotate, "rotate", "img_tool_rotate", "rotate_90_degrees_cw", kCyan},
        {Tool::flipH, "flipH", "img_tool_flip_horizontal", "flip", kCyan},
        {Tool::flipV, "flipV", "img_tool_flip_vertical", "flip", kCyan},
        {Tool::removeBg, "removeBg", "img_tool_remove_bg", "auto_fix_high", kViolet},
        {Tool::brush, "brush", "img_tool_brush", "brush", kPink},
        {Tool::eraser, "eraser", "img_tool_eraser", "auto_fix_normal", kPink},
        {Tool::text, "text", "img_tool_text", "text_fields", kPink},
        {Tool::shapes, "shapes", "img_tool_shapes", "crop_square", kPink},
        {Tool::eyedropper, "eyedropper", "img_tool_eyedropper", "colorize", kPink},
        {Tool::convert, "convert", "img_tool_convert", "swap_horiz", kGreen},
        {Tool::compress, "compress", "img_tool_compress", "compress", kGreen},
        {Tool::favicon, "favicon", "img_tool_favicon", "web", kGreen},
    }};
    return rows;
}

const ToolRow &toolRow(Tool tool) { return toolTable()[size_t(editorToolIndex(tool))]; }

QString toolLabel(Tool tool) { return AppStrings::of(QString::fromLatin1(toolRow(tool).labelKey)); }
QString toolIcon(Tool tool) { return QString::fromLatin1(toolRow(tool).icon); }
QColor toolColor(Tool tool) { return QColor(toolRow(tool).color); }

bool isDrawingTool(Tool tool) {
    return tool == Tool::brush || tool == Tool::eraser || tool == Tool::shapes || tool == Tool::eyedropper;
}

Operation operationOf(Tool tool) {
    const int i = editorToolIndex(tool);
    if (i >= 1 && i <= 6) return Operation::adjustment;
    if (i >= 7 && i <= 16) return Operation::filter;
    switch (tool) {
    case Tool::resize: return Operation::resize;
    case Tool::crop: return Operation::crop;
    case Tool::rotate: return Operation::rotate;
    case Tool::flipH:
    case Tool::flipV: return Operation::flip;
    case Tool::removeBg: return Operation::removeBg;
    case Tool::convert: return Operation::convert;
    case Tool::compress: return Operation::compress;
    case Tool::favicon: return Operation::favicon;
    default: return Operation::none;
    }
}

QString statusText(Operation operation, Tool tool) {
    switch (operation) {
    case Operation::none: return {};
    case Operation::adjustment: return AppStrings::of("img_processing_adjustment");
    case Operation::filter:
        return AppStrings::of("img_processing_filter") + QLatin1Char(' ') + QLatin1String(toolRow(tool).member) +
               QStringLiteral("...");
    case Operation::resize: return AppStrings::of("img_processing_resize");
    case Operation::crop: return AppStrings::of("img_processing_crop");
    case Operation::rotate: return AppStrings::of("img_processing_rotate");
    case Operation::flip: return AppStrings::of("img_processing_flip");
    case Operation::removeBg: return AppStrings::of("img_processing_remove_bg");
    case Operation::convert: return AppStrings::of("img_processing_convert");
    case Operation::compress: return AppStrings::of("img_processing_compress");
    case Operation::favicon: return AppStrings::of("img_processing_favicon");
    }
    return {};
}

QString failureText(Operation operation) {
    switch (operation) {
    case Operation::adjustment: return AppStrings::of("img_err_apply_adjustment");
    case Operation::filter: return AppStrings::of("img_err_apply_filter");
    case Operation::removeBg: return AppStrings::of("img_err_generic");
    default: return {};
    }
}

int ImageResult::sizeKB() const { return int(roundedKB(bytes.size())); }

QString ImageResult::sizeLabel() const {
    const qint64 n = bytes.size();
    if (n <= 1048576) return QString::number(sizeKB()) + QStringLiteral(" KB");
    return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

void resetAdjustments(EditorState &state) {
    state.brightness = 1.0;
    state.contrast = 1.0;
    state.saturation = 1.0;
    state.hue = 0.0;
    state.exposure = 0.0;
    state.gamma = 1.0;
}

void setSizeFields(EditorState &state, QSize size) {
    state.widthText = QString::number(size.width());
    state.heightText = QString::number(size.height());
}

void resetZoom(EditorState &state) {
    state.zoom = 1.0;
    state.transform = QTransform();
}

void resetCrop(EditorState &state) {
    state.cropLeft = 0.1;
    state.cropTop = 0.1;
    state.cropRight = 0.9;
    state.cropBottom = 0.9;
}

void forgetPictureWork(EditorState &state) {
    state.result.reset();
    state.error.reset();
    state.favicons.clear();
    state.strokes.clear();
    state.shapes.clear();
    state.currentStroke.reset();
    state.currentShape.reset();
    state.history.clear();
    state.historyIndex = -1;
    resetZoom(state);
}

void pushHistory(EditorState &state) {
    if (!state.sourceBytes) return;
    while (state.history.size() > state.historyIndex + 1)
        state.history.removeLast();
    state.history.append(*state.sourceBytes);
    while (state.history.size() > kHistoryLimit)
        state.history.removeFirst();
    state.historyIndex = int(state.history.size()) - 1;
}

std::optional<QByteArray> stepBack(EditorState &state) {
    if (state.historyIndex <= 0) return std::nullopt;
    --state.historyIndex;
    return state.history.at(state.historyIndex);
}

std::optional<QByteArray> stepForward(EditorState &state) {
    if (state.historyIndex >= state.history.size() - 1) return std::nullopt;
    ++state.historyIndex;
    return state.history.at(state.historyIndex);
}

QString historyPosition(const EditorState &state) {
    return QStringLiteral("%1/%2").arg(state.historyIndex + 1).arg(state.history.size());
}

void setZoom(EditorState &state, double zoom) {
    state.zoom = zoom;
    state.transform = QTransform::fromScale(zoom, zoom);
}

double zoomedIn(double zoom) { return qBound(kMinZoom, zoom + kZoomStep, kMaxZoom); }
double zoomedOut(double zoom) { return qBound(kMinZoom, zoom - kZoomStep, kMaxZoom); }
QString zoomText(double zoom) { return QString::number(qRound(zoom * 100.0)) + QLatin1Char('%'); }

double largestScale(const QTransform &t) {
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    return std::max(sx, sy);
}

QString baseName(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 1 ? fileName.left(dot) : fileName;
}

QString formatLabelOfName(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    const QString label = fileName.mid(dot + 1).toUpper();
    return label == QLatin1String("JPG") ? QStringLiteral("JPEG") : label;
}

QString extensionOf(const QString &formatLabel) {
    const QString ext = formatLabel.toLower();
    return ext == QLatin1String("jpeg") ? QStringLiteral("jpg") : ext;
}

QString resultFileName(Tool tool, const QString &fileName, const QString &formatLabel, const QString &targetFormat) {
    const QString base = baseName(fileName);
    switch (operationOf(tool)) {
    case Operation::adjustment: return base + QStringLiteral("_adjusted.png");
    case Operation::filter: return base + QLatin1Char('_') + QLatin1String(toolRow(tool).member) + QStringLiteral(".png");
    case Operation::resize: return base + QStringLiteral("_resized.") + extensionOf(formatLabel);
    case Operation::rotate: return base + QStringLiteral("_rotated.") + extensionOf(formatLabel);
    case Operation::flip: return base + QStringLiteral("_flipped.") + extensionOf(formatLabel);
    case Operation::removeBg: return base + QStringLiteral("_no_bg.png");
    case Operation::convert: return base + QLatin1Char('.') + extensionOf(targetFormat);
    case Operation::compress: return base + QStringLiteral("_compressed.jpg");
    default: return {};
    }
}

QString resultFormat(Tool tool, const QString &formatLabel, const QString &targetFormat) {
    switch (operationOf(tool)) {
    case Operation::adjustment:
    case Operation::filter:
    case Operation::removeBg: return QStringLiteral("PNG");
    case Operation::resize:
    case Operation::rotate:
    case Operation::flip: return formatLabel;
    case Operation::convert: return targetFormat;
    case Operation::compress: return QStringLiteral("JPEG");
    default: return {};
    }
}

QByteArray encodeImage(const QImage &image, const QString &format) {
    const QString name = format.toUpper();
    if (name == QLatin1String("PNG")) return ImageCodec::encodePngPaeth(image);
    if (name == QLatin1String("BMP")) return ImageCodec::encodeBmp(image);
    if (name == QLatin1String("GIF")) return ImageCodec::encodeGif(image);
    if (name == QLatin1String("WEBP")) return ImageCodec::encodeWebp(image);
    if (name == QLatin1String("TIFF") || name == QLatin1String("TIF")) return ImageCodec::encodeTiff(image);
    return ImageCodec::encodeJpeg(image, 95);
}

qint64 roundedKB(qint64 bytes) { return qint64(std::llround(double(bytes) / 1024.0)); }

std::optional<int> savingPercent(qint64 sourceBytes, qint64 resultBytes) {
    if (sourceBytes <= 0 || resultBytes >= sourceBytes) return std::nullopt;
    return int(std::lround(double(sourceBytes - resultBytes) / double(sourceBytes) * 100.0));
}

} // namespace image_editor
