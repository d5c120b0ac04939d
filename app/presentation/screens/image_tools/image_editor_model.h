#pragma once
// The image editor's state without widgets: the tool table, the state record with its reset
// groups, the undo history, the result record, and the naming and encoding rules every
// operation shares. The screen owns one EditorState and changes it only on the GUI thread.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <array>
#include <optional>

namespace image_editor {

// Order matters: the index decides the colour group and what Process does.
enum class Tool {
    select,
    brightness,
    contrast,
    saturation,
    hue,
    exposure,
    gamma,
    blur,
    sharpen,
    emboss,
    edge,
    pixelate,
    vignette,
    sepia,
    invert,
    noise,
    sketch,
    resize,
    crop,
    rotate,
    flipH,
    flipV,
    removeBg,
    brush,
    eraser,
    text,
    shapes,
    eyedropper,
    convert,
    compress,
    favicon,
};
inline constexpr int kToolCount = 31;

struct ToolRow {
    Tool tool;
    const char *member;   // the tool's name, also the filter name of the filters
    const char *labelKey; // string-table key of the full label
    const char *icon;     // Material icon name
    QRgb color;           // group colour
};
const std::array<ToolRow, kToolCount> &toolTable();
const ToolRow &toolRow(Tool tool);

QString toolLabel(Tool tool);
QString toolIcon(Tool tool);
QColor toolColor(Tool tool);
// brush, eraser, shapes and eyedropper (not text).
bool isDrawingTool(Tool tool);

// What Process runs for a tool, by its group.
enum class Operation { none, adjustment, filter, resize, crop, rotate, flip, removeBg, convert, compress, favicon };
Operation operationOf(Tool tool);
// The text under the progress circle while the operation runs ("Applying filter blur...").
QString statusText(Operation operation, Tool tool);
// The failure text the operation sets itself when its worker replies nothing; empty for the
// operations that only fail by exception.
QString failureText(Operation operation);

// One processed picture.
struct ImageResult {
    QByteArray bytes;
    QString fileName;
    QString format; // capitals: "PNG", "JPEG"
    int width = 0;
    int height = 0;

    int sizeKB() const;
    QString sizeLabel() const;
};

// Pending drawings, in picture pixels; the drawing tools fill them.
struct DrawingStroke {
    QList<QPointF> points;
    QColor color;
    double width = 4.0;
    bool eraser = false;
};
struct ShapeItem {
    QString type; // "rect", "circle", "line"
    QPointF start;
    QPointF end;
    QColor color;
    double strokeWidth = 4.0;
    bool filled = false;
};

inline constexpr int kHistoryLimit = 20;
inline constexpr double kMinZoom = 0.1;
inline constexpr double kMaxZoom = 5.0;
inline constexpr double kZoomStep = 0.25;

struct EditorState {
    std::optional<QByteArray> sourceBytes;
    std::optional<QImage> sourceImage;
    QString fileName;
    QString formatLabel;
    std::optional<ImageResult> result;
    Tool currentTool = Tool::select;
    QList<QByteArray> history;
    int historyIndex = -1;
    double brightness = 1.0;
    double contrast = 1.0;
    double saturation = 1.0;
    double hue = 0.0;
    double exposure = 0.0;
    double gamma = 1.0;
    int blurRadius = 5;
    int pixelSize = 10;
    double noiseSigma = 20.0;
    QString widthText = QStringLiteral("800");
    QString heightText = QStringLiteral("600");
    bool keepAspect = true;
    QString targetFormat = QStringLiteral("PNG");
    int quality = 80;
    int rotationAngle = 90;
    double cropLeft = 0.1;
    double cropTop = 0.1;
    double cropRight = 0.9;
    double cropBottom = 0.9;
    bool bgLocal = true;
    int bgTolerance = 50;
    QString apiKey;
    QMap<int, QByteArray> favicons;
    QList<DrawingStroke> strokes;
    std::optional<DrawingStroke> currentStroke;
    QColor brushColor = QColor(0, 0, 0);
    double strokeWidth = 4.0;
    QList<ShapeItem> shapes;
    std::optional<ShapeItem> currentShape;
    QString shapeType = QStringLiteral("rect");
    bool shapeFilled = false;
    QColor pickedColor = QColor(0, 0, 0, 0);
    bool processing = false;
    QString processingMessage;
    std::optional<QString> error;
    QTransform transform;
    double zoom = 1.0;

    bool hasPicture() const { return sourceBytes.has_value() && sourceImage.has_value(); }
    bool hasDrawing() const { return !strokes.isEmpty() || !shapes.isEmpty(); }
    bool canUndo() const { return historyIndex >= 1; }
    bool canRedo() const { return historyIndex < history.size() - 1; }
    // Process may start: a picture, no run, and a tool that is no drawing tool.
    bool canProcess() const { return hasPicture() && !processing && !isDrawingTool(currentTool); }
};

// The reset groups.
void resetAdjustments(EditorState &state);
void setSizeFields(EditorState &state, QSize size);
void resetZoom(EditorState &state);
void resetCrop(EditorState &state);
// What belongs to the picture on display goes with it (opening another, closing): the result,
// the error, favicons, drawings, the history, and the zoom.
void forgetPictureWork(EditorState &state);

// Records the source as the newest entry: drops the redo entries, keeps at most 20.
void pushHistory(EditorState &state);
// The entry to restore after stepping back or forward, none at either end; the index moves.
std::optional<QByteArray> stepBack(EditorState &state);
std::optional<QByteArray> stepForward(EditorState &state);
// "3/5".
QString historyPosition(const EditorState &state);

// Zoom: `_setZoom` as a pure scale, the clamped steps, the "125%" readout.
void setZoom(EditorState &state, double zoom);
double zoomedIn(double zoom);
double zoomedOut(double zoom);
QString zoomText(double zoom);
// The largest per-axis scale of a view transform.
double largestScale(const QTransform &transform);

// The name before its last dot, unless that dot is the first character.
QString baseName(const QString &fileName);
// The extension after the last dot in capitals, "JPG" read as "JPEG"; empty without a dot.
QString formatLabelOfName(const QString &fileName);
// "JPEG" gives "jpg", others their lower case.
QString extensionOf(const QString &formatLabel);
// The result's suggested name and its format label for the tool's operation; empty for the
// tools that make no result.
QString resultFileName(Tool tool, const QString &fileName, const QString &formatLabel, const QString &targetFormat);
QString resultFormat(Tool tool, const QString &formatLabel, const QString &targetFormat);

// Encodes by format name (any case): PNG (Paeth, level 6), JPEG for "JPG"/"JPEG" and any name
// the codec does not write (quality 95), BMP, GIF, WebP, TIFF. Throws AppException.
QByteArray encodeImage(const QImage &image, const QString &format);

// Bytes in KB rounded to the nearest whole number, halves away from zero.
qint64 roundedKB(qint64 bytes);
// The saving of a smaller result in whole per cent; none when it is not smaller.
std::optional<int> savingPercent(qint64 sourceBytes, qint64 resultBytes);

} // namespace image_editor
