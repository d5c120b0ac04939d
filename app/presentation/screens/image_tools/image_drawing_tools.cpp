// The image editor's drawing layer and cropper as the screen drives them: the drawing area's
// drags by tool, the crop canvas with its header and footer, and flattening the pending drawing
// into the source picture.
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/image_tools/image_canvas_views.h"
#include "presentation/screens/image_tools/image_crop_view.h"
#include "presentation/screens/image_tools/image_drawing.h"
#include "presentation/screens/image_tools/image_tools_screen.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace image_editor;

namespace {
const QColor kDrawingCyan(0x06B6D4);
const QColor kDrawingViolet(0x8B5CF6);

QColor drawingToolsCanvasBackground() {
    return AppTheme::isDark() ? AppTheme::colors().surfaceContainerLow : QColor(0xF1F5F9);
}

// The pixel nearest to p inside the picture, as 8-bit ARGB.
QColor drawingSample(const QImage &image, QPointF p) {
    const int x = std::clamp(pixelOf(p.x()), 0, image.width() - 1);
    const int y = std::clamp(pixelOf(p.y()), 0, image.height() - 1);
    return image.pixelColor(x, y).toRgb();
}
} // namespace

// ---- the drawing area ----

void ImageToolsScreen::drawingDragStart(QPointF p) {
    EditorState &s = m_state;
    switch (s.currentTool) {
    case Tool::eyedropper:
        if (!s.sourceImage || s.sourceImage->isNull()) return;
        s.pickedColor = drawingSample(*s.sourceImage, p);
        s.brushColor = s.pickedColor;
        refresh();
        return;
    case Tool::shapes:
        s.currentShape = ShapeItem{s.shapeType, p, p, s.brushColor, s.strokeWidth, s.shapeFilled};
        refreshDrawingArea();
        return;
    case Tool::brush:
    case Tool::eraser:
        s.currentStroke = DrawingStroke{{p}, s.brushColor, s.strokeWidth, s.currentTool == Tool::eraser};
        refreshDrawingArea();
        return;
    default: return;
    }
}

void ImageToolsScreen::drawingDragUpdate(QPointF p) {
    EditorState &s = m_state;
    if (s.currentTool == Tool::eyedropper) {
        if (!s.sourceImage || s.sourceImage->isNull()) return;
        // Only the readout follows the drag; the brush keeps the colour of the press.
        s.pickedColor = drawingSample(*s.sourceImage, p);
        rebuildPanel();
    } else if (s.currentTool == Tool::shapes) {
        if (!s.currentShape) return;
        s.currentShape->end = p;
        refreshDrawingArea();
    } else if (s.currentStroke) {
        s.currentStroke->points << p;
        refreshDrawingArea();
    }
}

void ImageToolsScreen::drawingDragEnd() {
    EditorState &s = m_state;
    if (s.currentTool == Tool::shapes) {
        if (!s.currentShape) return;
        s.shapes << *s.currentShape;
        s.currentShape.reset();
    } else if (s.currentStroke) {
        s.strokes << *s.currentStroke;
        s.currentStroke.reset();
    } else {
        return;
    }
    refresh();
}

void ImageToolsScreen::refreshDrawingArea() {
    QList<DrawingStroke> strokes = m_state.strokes;
    if (m_state.currentStroke) strokes << *m_state.currentStroke;
    QList<ShapeItem> shapes = m_state.shapes;
    if (m_state.currentShape) shapes << *m_state.currentShape;
    m_fittedView->setDrawing(strokes, shapes);
}

// ---- the crop canvas ----

QWidget *ImageToolsScreen::buildCropCanvas() {
    auto *page = new QWidget;
    page->setObjectName("imgCropCanvas");
    page->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName("imgCropHeader");
    header->setFixedHeight(32);
    auto *top = new QHBoxLayout(header);
    top->setContentsMargins(12, 0, 8, 0);
    top->setSpacing(6);
    top->addWidget(Kit::iconLabel("crop", kDrawingCyan, 16));
    auto *title = Kit::label(AppStrings::of("img_crop_header"), kDrawingCyan, 11, QFont::Bold);
    title->setObjectName("imgCropTitle");
    top->addWidget(title);
    top->addStretch(1);
    m_cropSize = Kit::label(QString(), kDrawingCyan, AppTheme::monospaceFont(9));
    m_cropSize->setObjectName("imgCropSize");
    top->addWidget(m_cropSize);
    auto *reset = Kit::iconButton("restart_alt", kDrawingCyan, QString(), 16);
    reset->setObjectName("imgCropReset");
    reset->setFixedSize(28, 28);
    connect(reset, &QPushButton::clicked, this, [this] {
        resetCrop(m_state);
        m_state.result.reset();
        refresh();
    });
    top->addWidget(reset);
    column->addWidget(header);

    m_cropper = new ImageInteractiveCropper;
    m_cropper->setOnChanged([this](const CropFractions &f) {
        m_state.cropLeft = f.left;
        m_state.cropTop = f.top;
        m_state.cropRight = f.right;
        m_state.cropBottom = f.bottom;
        // The header's size follows the drag; nothing else on screen reads the fractions.
        refreshCropCanvas();
    });
    column->addWidget(m_cropper, 1);

    auto *footer = new QWidget;
    footer->setObjectName("imgCropFooter");
    footer->setFixedHeight(40);
    auto *bottom = new QHBoxLayout(footer);
    bottom->setContentsMargins(12, 0, 12, 0);
    bottom->setSpacing(8);
    bottom->addStretch(1);
    m_applyCrop = Kit::filledButton(kDrawingCyan, "crop", AppStrings::of("img_apply_crop"));
    m_applyCrop->setObjectName("imgApplyCrop");
    m_applyCrop->setStyleSheet(m_applyCrop->styleSheet() +
                               QStringLiteral("QPushButton:disabled{background:rgba(6,182,212,0.30);color:white;}"));
    connect(m_applyCrop, &QPushButton::clicked, this, [this] {
        if (!m_state.processing) process();
    });
    bottom->addWidget(m_applyCrop);
    m_cropSave = Kit::outlinedButton(kDrawingViolet, "save", AppStrings::of("img_save"));
    m_cropSave->setObjectName("imgCropSave");
    connect(m_cropSave, &QPushButton::clicked, this, &ImageToolsScreen::saveResult);
    bottom->addWidget(m_cropSave);
    column->addWidget(footer);
    return page;
}

void ImageToolsScreen::refreshCropCanvas() {
    const EditorState &s = m_state;
    if (!s.sourceImage) return;
    // A style sheet set again repaints every child, the cropper too: only a new look sets it.
    const QString look = QStringLiteral("#imgCropCanvas{background:%1;}").arg(drawingToolsCanvasBackground().name());
    if (m_cropCanvas->styleSheet() != look) m_cropCanvas->setStyleSheet(look);
    const CropFractions f{s.cropLeft, s.cropTop, s.cropRight, s.cropBottom};
    m_cropSize->setText(cropSizeText(f, s.sourceImage->size()));
    m_cropper->sync(*s.sourceImage, f);
    m_applyCrop->setEnabled(!s.processing);
    m_cropSave->setVisible(s.result.has_value());
}

// ---- flattening ----

void ImageToolsScreen::flattenDrawing() { runFlatten(); }

QFuture<bool> ImageToolsScreen::runFlatten() {
    if (!m_state.sourceImage || !m_state.sourceBytes || !m_state.hasDrawing()) return async::ready(false);
    m_state.processing = true;
    m_state.processingMessage = AppStrings::of("img_processing_flatten");
    refresh();
    auto promise = async::startedPromise<bool>();
    // No message exists for a failed flattening; the error view says what went wrong and the
    // source and drawing stay as they were.
    auto fail = [this, promise](const QString &text) {
        m_state.processing = false;
        m_state.error = QStringLiteral("Error: ") + text;
        refresh();
        promise->addResult(false);
        promise->finish();
    };
    QFuture<FlattenReply> reply;
    try {
        reply = m_flattener(*m_state.sourceBytes, m_state.strokes, m_state.shapes);
    } catch (...) {
        reply = async::ready(FlattenReply{std::nullopt, displayMessage(std::current_exception())});
    }
    table_tools::onSettled(
        this, reply,
        [this, promise, fail](const FlattenReply &r) {
            if (!r.png) return fail(r.failure);
            const QByteArray png = *r.png;
            table_tools::onSettled(
                this, decode(png),
                [this, promise, fail, png](const std::optional<QImage> &image) {
                    if (!image) return fail(AppStrings::of("img_err_read_image"));
                    m_state.sourceBytes = png;
                    m_state.sourceImage = *image;
                    m_state.formatLabel = QStringLiteral("PNG");
                    m_state.strokes.clear();
                    m_state.shapes.clear();
                    m_state.processing = false;
                    refresh();
                    pushHistory(m_state);
                    ++m_restoreGeneration;
                    m_editsPending = true;
                    refresh();
                    promise->addResult(true);
                    promise->finish();
                },
                fail);
        },
        fail);
    return promise->future();
}
