#include "presentation/screens/image_tools/image_editor_workers.h"

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "presentation/screens/image_tools/image_drawing.h"
#include "presentation/screens/image_tools/image_editor_model.h"
#include "presentation/screens/image_tools/image_pixel_ops.h"
#include "utils/image_codec.h"

#include <QtConcurrent>

namespace image_editor {

namespace {
template <typename T> QFuture<std::optional<T>> editorWorker(QByteArray bytes, WorkerBody<T> body) {
    // The copy is detached here so the worker never shares a buffer with the screen.
    bytes.detach();
    return QtConcurrent::run([bytes = std::move(bytes), body = std::move(body)]() -> std::optional<T> {
        try {
            return body ? body(bytes) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    });
}

// Decode, change, encode as PNG; nothing decoded replies nothing.
template <typename Change> WorkerBody<QByteArray> editorPngBody(Change change) {
    return [change](const QByteArray &bytes) -> std::optional<QByteArray> {
        const std::optional<QImage> image = ImageCodec::decode(bytes);
        if (!image) return std::nullopt;
        return encodeImage(change(*image), QStringLiteral("PNG"));
    };
}
} // namespace

QFuture<std::optional<QImage>> runImageWorker(QByteArray bytes, WorkerBody<QImage> body) {
    return editorWorker<QImage>(std::move(bytes), std::move(body));
}

QFuture<std::optional<QByteArray>> runBytesWorker(QByteArray bytes, WorkerBody<QByteArray> body) {
    return editorWorker<QByteArray>(std::move(bytes), std::move(body));
}

QFuture<std::optional<QImage>> parseInWorker(QByteArray bytes) {
    return runImageWorker(std::move(bytes), [](const QByteArray &b) { return ImageCodec::decode(b); });
}

QFuture<std::optional<QByteArray>> adjustInWorker(QByteArray bytes, QVariantMap adjustments) {
    const Adjustments a = adjustmentsOf(adjustments);
    return runBytesWorker(std::move(bytes), editorPngBody([a](const QImage &image) { return adjustColours(image, a); }));
}

QFuture<std::optional<QByteArray>> filterInWorker(QByteArray bytes, QString filterName, QVariantMap parameters) {
    return runBytesWorker(std::move(bytes), editorPngBody([filterName, parameters](const QImage &image) {
                              return applyFilter(image, filterName, parameters);
                          }));
}

QFuture<std::optional<QByteArray>> removeBgLocalInWorker(QByteArray bytes, int tolerance) {
    return runBytesWorker(std::move(bytes),
                          editorPngBody([tolerance](const QImage &image) { return removeBackground(image, tolerance); }));
}

QFuture<FlattenReply> flattenInWorker(QByteArray bytes, QList<DrawingStroke> strokes, QList<ShapeItem> shapes) {
    bytes.detach();
    return QtConcurrent::run([bytes = std::move(bytes), strokes = std::move(strokes), shapes = std::move(shapes)]() -> FlattenReply {
        try {
            const std::optional<QImage> image = ImageCodec::decode(bytes);
            if (!image) return {std::nullopt, AppStrings::of(QStringLiteral("img_err_read_image"))};
            return {encodeImage(flattenedRaster(*image, strokes, shapes), QStringLiteral("PNG")), {}};
        } catch (...) {
            return {std::nullopt, displayMessage(std::current_exception())};
        }
    });
}

} // namespace image_editor
