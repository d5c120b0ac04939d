#pragma once
// The image editor's operations behind its seam: one future per Process, its outcome a result,
// the operation's own failure text, a new source (crop) or a favicon set. Pixel work, geometry
// and encoding run in pool tasks on a copy of the source; background removal through the web
// service is one multipart POST on the screen's network manager.
#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QString>
#include <QUrl>

#include <QImage>
#include <QMap>
#include <functional>
#include <optional>

#include "presentation/screens/image_tools/image_editor_model.h"

class QNetworkAccessManager;

namespace image_editor {

// What an operation gets: its kind and a copy of the state at the press of Process.
struct OperationRequest {
    Operation operation = Operation::none;
    Tool tool = Tool::select;
    EditorState state;
};
// What it leaves: a result, its own failure text, a new source (crop) or favicons.
struct OperationOutcome {
    std::optional<ImageResult> result;
    std::optional<QString> failure;
    std::optional<QByteArray> newSourceBytes;
    std::optional<QImage> newSourceImage;
    QMap<int, QByteArray> favicons;
    std::optional<QString> newFormatLabel;
};
using OperationSeam = std::function<QFuture<OperationOutcome>(const OperationRequest &)>;

// The common tail of the worker operations: nothing from the worker sets the operation's own
// failure text; bytes become the result, sized by decoding them once more (the source's size
// when that fails).
QFuture<OperationOutcome> outcomeOfWorker(const OperationRequest &request, QFuture<std::optional<QByteArray>> reply);

// The web background-removal service, from the settings.
struct RemoveBgService {
    static constexpr const char *kUrlKey = "img_removebg_url";
    static constexpr const char *kConnectTimeoutKey = "img_removebg_connect_timeout_ms";
    static constexpr const char *kTimeoutKey = "img_removebg_timeout_ms";
    static constexpr const char *kDefaultUrl = "https://api.remove.bg";
    QString baseUrl = QString::fromLatin1(kDefaultUrl);
    int connectMs = 15000;   // connect and TLS handshake
    int inactivityMs = 60000; // no data for this long ends the wait
    static RemoveBgService fromSettings();
};

// The operation for the request's tool.
QFuture<OperationOutcome> runOperation(const OperationRequest &request, QNetworkAccessManager *network);

// The size a resize makes from the fields; throws AppException naming the size when no
// picture of at least 1 × 1 follows.
QSize resizeTarget(const QString &widthText, const QString &heightText, bool keepAspect, QSize source);
// The crop rectangle in pixels from the fractions, rounded and limited as the cropper needs.
QRect cropRectangle(double left, double top, double right, double bottom, QSize source);
// Exact quarter turns clockwise (90, 180, 270); other angles give the picture unchanged.
QImage rotateQuarter(const QImage &image, int angle);

// The service's endpoint; throws AppException when the address would carry the key in clear
// (plain HTTP to any host but loopback) or is no address.
QUrl removeBgEndpoint(const QString &baseUrl);
// The multipart form: the file part "image_file" and the field "size" = "auto".
QByteArray removeBgForm(const QByteArray &boundary, const QString &fileName, const QByteArray &bytes);

} // namespace image_editor
