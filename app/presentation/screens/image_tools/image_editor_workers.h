#pragma once
// The image editor's background workers: each call starts one pool task on its own copy of the
// bytes and gives exactly one reply, the produced value, or nothing when anything failed. A
// worker never raises to its caller.
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "presentation/screens/image_tools/image_editor_model.h"

namespace image_editor {

// Runs body(bytes) in a new pool task; any exception, or no value, replies nothing.
template <typename T> using WorkerBody = std::function<std::optional<T>(const QByteArray &bytes)>;
QFuture<std::optional<QImage>> runImageWorker(QByteArray bytes, WorkerBody<QImage> body);
QFuture<std::optional<QByteArray>> runBytesWorker(QByteArray bytes, WorkerBody<QByteArray> body);

// Decodes by content: PNG, JPEG, WebP, BMP, GIF, TIFF.
QFuture<std::optional<QImage>> parseInWorker(QByteArray bytes);

// The pixel operations' workers: decode, change, PNG; nothing when the bytes do not decode.
QFuture<std::optional<QByteArray>> adjustInWorker(QByteArray bytes, QVariantMap adjustments);
QFuture<std::optional<QByteArray>> filterInWorker(QByteArray bytes, QString filterName, QVariantMap parameters);
QFuture<std::optional<QByteArray>> removeBgLocalInWorker(QByteArray bytes, int tolerance);

// Flattening's decode, drawing and PNG encode, on copies of the bytes and of the two lists:
// the PNG bytes, or the failure's text.
struct FlattenReply {
    std::optional<QByteArray> png;
    QString failure;
};
QFuture<FlattenReply> flattenInWorker(QByteArray bytes, QList<DrawingStroke> strokes, QList<ShapeItem> shapes);

} // namespace image_editor
