#include "presentation/screens/image_tools/image_operations.h"

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/http_call.h"
#include "platform/preferences.h"
#include "presentation/screens/image_tools/image_editor_workers.h"
#include "presentation/screens/image_tools/image_pixel_ops.h"
#include "utils/image_codec.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QtConcurrent>
#include <cmath>

namespace image_editor {

namespace {

constexpr qint64 kOpsMaxAnswerBytes = 64ll * 1024 * 1024;

int opsRound(double v) { return int(std::lround(v)); } // halves away from zero

QString opsSizeError(int width, int height) {
    return AppStrings::of("img_err_invalid_size").arg(width).arg(height);
}

// A finished picture as the result of the request's tool.
ImageResult opsResult(const OperationRequest &r, const QByteArray &bytes, QSize size) {
    return ImageResult{bytes, resultFileName(r.tool, r.state.fileName, r.state.formatLabel, r.state.targetFormat),
                       resultFormat(r.tool, r.state.formatLabel, r.state.targetFormat), size.width(), size.height()};
}

OperationOutcome opsOutcome(ImageResult result) {
    OperationOutcome o;
    o.result = std::move(result);
    return o;
}

// Runs the geometry or encoding work in a pool task on a copy of the decoded source.
template <typename Work> QFuture<OperationOutcome> opsInPool(const OperationRequest &r, Work work) {
    QImage image = *r.state.sourceImage;
    image.detach();
    return QtConcurrent::run([r, image = std::move(image), work]() { return work(r, image); });
}

QFuture<OperationOutcome> opsRemoveBgWeb(const OperationRequest &r, QNetworkAccessManager *network) {
    const QString key = r.state.apiKey.trimmed();
    if (key.isEmpty()) {
        OperationOutcome o;
        o.failure = AppStrings::of("img_err_enter_api_key");
        return async::ready(o);
    }
    const RemoveBgService service = RemoveBgService::fromSettings();
    QNetworkRequest request(removeBgEndpoint(service.baseUrl));
    // A redirect would carry the key to wherever it points; its answer is shown as a refusal.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray boundary = "wrenfold-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
    request.setRawHeader("X-Api-Key", key.toUtf8());
    const QByteArray form = removeBgForm(boundary, r.state.fileName, *r.state.sourceBytes);
    const QSize fallback = r.state.sourceImage->size();
    return HttpCall::send(network, request, "POST", form, service.inactivityMs, kOpsMaxAnswerBytes, 0, nullptr, 0,
                          service.connectMs)
        .then(QtFuture::Launch::Async, [r, fallback](const HttpResponse &answer) {
            OperationOutcome o;
            if (answer.status != 200) {
                o.failure = AppStrings::of("img_err_api") + QStringLiteral(": ") + QString::fromUtf8(answer.body);
                return o;
            }
            const std::optional<QImage> decoded = ImageCodec::decode(answer.body);
            o.result = opsResult(r, answer.body, decoded ? decoded->size() : fallback);
            return o;
        });
}

} // namespace

QFuture<OperationOutcome> outcomeOfWorker(const OperationRequest &request, QFuture<std::optional<QByteArray>> reply) {
    const Operation operation = request.operation;
    const Tool tool = request.tool;
    const QString name = resultFileName(tool, request.state.fileName, request.state.formatLabel, request.state.targetFormat);
    const QString format = resultFormat(tool, request.state.formatLabel, request.state.targetFormat);
    const QSize fallback = request.state.sourceImage ? request.state.sourceImage->size() : QSize();
    // Runs on the worker's thread as it ends, so the second decode never waits for another task.
    return QFuture<std::optional<QByteArray>>(reply).then([=](std::optional<QByteArray> bytes) {
        OperationOutcome outcome;
        if (!bytes) {
            outcome.failure = failureText(operation);
            return outcome;
        }
        const std::optional<QImage> decoded = ImageCodec::decode(*bytes);
        const QSize size = decoded ? decoded->size() : fallback;
        outcome.result = ImageResult{*bytes, name, format, size.width(), size.height()};
        return outcome;
    });
}

RemoveBgService RemoveBgService::fromSettings() {
    RemoveBgService s;
    Preferences &prefs = Preferences::instance();
    s.baseUrl = prefs.getString(QString::fromLatin1(kUrlKey), s.baseUrl);
    s.connectMs = std::max(1, prefs.getInt(QString::fromLatin1(kConnectTimeoutKey), s.connectMs));
    s.inactivityMs = std::max(1, prefs.getInt(QString::fromLatin1(kTimeoutKey), s.inactivityMs));
    return s;
}

QSize resizeTarget(const QString &widthText, const QString &heightText, bool keepAspect, QSize source) {
    bool ok = false;
    int width = widthText.trimmed().toInt(&ok);
    if (!ok) width = source.width();
    int height = 0;
    const double sw = source.width(), sh = source.height();
    if (keepAspect) {
        if (width <= 0) throw AppException(opsSizeError(width, opsRound(width * sh / sw)));
        height = opsRound(width * sh / sw);
    } else {
        height = heightText.trimmed().toInt(&ok);
        if (!ok) height = source.height();
        if (width <= 0 && height <= 0) throw AppException(opsSizeError(width, height));
        // A dimension of 0 or below follows the other one at the source's aspect ratio.
        if (width <= 0) width = opsRound(height * sw / sh);
        else if (height <= 0) height = opsRound(width * sh / sw);
    }
    if (width < 1 || height < 1) throw AppException(opsSizeError(width, height));
    return {width, height};
}

QRect cropRectangle(double left, double top, double right, double bottom, QSize source) {
    const int w = source.width(), h = source.height();
    const int x = std::clamp(opsRound(left * w), 0, w);
    const int y = std::clamp(opsRound(top * h), 0, h);
    const int cw = std::clamp(opsRound((right - left) * w), 1, std::max(1, w));
    const int ch = std::clamp(opsRound((bottom - top) * h), 1, std::max(1, h));
    // The library's own limits: x and y to the last column and row, the size trimmed.
    const int cx = std::min(x, w - 1);
    const int cy = std::min(y, h - 1);
    return QRect(cx, cy, std::min(cw, w - cx), std::min(ch, h - cy));
}

QImage rotateQuarter(const QImage &image, int angle) {
    const QImage src = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = src.width(), h = src.height();
    const int turns = ((angle / 90) % 4 + 4) % 4;
    if (angle % 90 != 0 || turns == 0) return src;
    QImage out(turns == 2 ? w : h, turns == 2 ? h : w, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        const quint32 *row = reinterpret_cast<const quint32 *>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            int nx = 0, ny = 0;
            if (turns == 1) nx = h - 1 - y, ny = x;
            else if (turns == 2) nx = w - 1 - x, ny = h - 1 - y;
            else nx = y, ny = w - 1 - x;
            reinterpret_cast<quint32 *>(out.scanLine(ny))[nx] = row[x];
        }
    }
    return out;
}

QUrl removeBgEndpoint(const QString &baseUrl) {
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + QStringLiteral("/v1.0/removebg"));
    const QString scheme = url.scheme().toLower();
    const QHostAddress host(url.host());
    const bool loopback = url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
    if (!url.isValid() || url.host().isEmpty() || !(scheme == QLatin1String("https") || (scheme == QLatin1String("http") && loopback)))
        throw AppException(AppStrings::of("img_err_service_not_https").arg(base));
    return url;
}

QByteArray removeBgForm(const QByteArray &boundary, const QString &fileName, const QByteArray &bytes) {
    // The name goes into a header line: quotes escaped, line breaks dropped.
    QString name = fileName;
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    QByteArray form;
    form += "--" + boundary + "\r\n";
    form += "Content-Disposition: form-data; name=\"image_file\"; filename=\"" + name.toUtf8() + "\"\r\n";
    form += "Content-Type: application/octet-stream\r\n\r\n";
    form += bytes;
    form += "\r\n--" + boundary + "\r\n";
    form += "Content-Disposition: form-data; name=\"size\"\r\n\r\n";
    form += "auto";
    form += "\r\n--" + boundary + "--\r\n";
    return form;
}

QFuture<OperationOutcome> runOperation(const OperationRequest &request, QNetworkAccessManager *network) {
    const EditorState &s = request.state;
    if (!s.sourceBytes || !s.sourceImage) return async::failed<OperationOutcome>(AppException(AppStrings::of("img_err_read_image")));
    switch (request.operation) {
    case Operation::none: return async::ready(OperationOutcome{});
    case Operation::adjustment:
        return outcomeOfWorker(request, adjustInWorker(*s.sourceBytes,
                                                       adjustmentMap({s.brightness, s.contrast, s.saturation, s.hue, s.gamma, s.exposure})));
    case Operation::filter: {
        QVariantMap parameters;
        if (request.tool == Tool::blur) parameters.insert(QStringLiteral("radius"), s.blurRadius);
        if (request.tool == Tool::pixelate) parameters.insert(QStringLiteral("size"), s.pixelSize);
        if (request.tool == Tool::noise) parameters.insert(QStringLiteral("sigma"), s.noiseSigma);
        return outcomeOfWorker(request, filterInWorker(*s.sourceBytes, QString::fromLatin1(toolRow(request.tool).member), parameters));
    }
    case Operation::removeBg:
        if (s.bgLocal) return outcomeOfWorker(request, removeBgLocalInWorker(*s.sourceBytes, s.bgTolerance));
        try {
            return opsRemoveBgWeb(request, network);
        } catch (const AppException &e) {
            return async::failed<OperationOutcome>(e);
        }
    case Operation::flip:
        return opsInPool(request, [](const OperationRequest &r, const QImage &image) {
            const QImage out = image.mirrored(r.tool == Tool::flipH, r.tool == Tool::flipV);
            return opsOutcome(opsResult(r, encodeImage(out, r.state.formatLabel), out.size()));
        });
    case Operation::rotate:
        return opsInPool(request, [](const OperationRequest &r, const QImage &image) {
            const QImage out = rotateQuarter(image, r.state.rotationAngle);
            return opsOutcome(opsResult(r, encodeImage(out, r.state.formatLabel), out.size()));
        });
    case Operation::resize: {
        // The size is checked here, so a refusal never starts a task.
        QSize target;
        try {
            target = resizeTarget(s.widthText, s.heightText, s.keepAspect, s.sourceImage->size());
        } catch (const AppException &e) {
            return async::failed<OperationOutcome>(e);
        }
        return opsInPool(request, [target](const OperationRequest &r, const QImage &image) {
            const QImage out = ImageCodec::resizeBilinear(image, target.width(), target.height());
            return opsOutcome(opsResult(r, encodeImage(out, r.state.formatLabel), out.size()));
        });
    }
    case Operation::crop:
        return opsInPool(request, [](const OperationRequest &r, const QImage &image) {
            const EditorState &st = r.state;
            const QRect rect = cropRectangle(st.cropLeft, st.cropTop, st.cropRight, st.cropBottom, image.size());
            const QImage cropped = image.copy(rect);
            const bool jpeg = st.formatLabel == QLatin1String("JPEG");
            OperationOutcome o;
            o.newSourceBytes = jpeg ? ImageCodec::encodeJpeg(cropped, 95) : encodeImage(cropped, QStringLiteral("PNG"));
            const std::optional<QImage> decoded = ImageCodec::decode(*o.newSourceBytes);
            o.newSourceImage = decoded ? *decoded : cropped;
            o.newFormatLabel = jpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG");
            return o;
        });
    case Operation::compress:
        return opsInPool(request, [](const OperationRequest &r, const QImage &image) {
            return opsOutcome(opsResult(r, ImageCodec::encodeJpeg(image, std::clamp(r.state.quality, 1, 100)), image.size()));
        });
    case Operation::convert:
        return opsInPool(request, [](const OperationRequest &r, const QImage &image) {
            return opsOutcome(opsResult(r, encodeImage(image, r.state.targetFormat), image.size()));
        });
    case Operation::favicon:
        return opsInPool(request, [](const OperationRequest &, const QImage &image) {
            OperationOutcome o;
            o.favicons = faviconSet(image);
            return o;
        });
    }
    return async::ready(OperationOutcome{});
}

} // namespace image_editor
