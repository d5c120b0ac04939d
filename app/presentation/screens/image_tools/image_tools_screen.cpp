#include "presentation/screens/image_tools/image_tools_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/image_tools/app_icon_generator_screen.h"
#include "presentation/screens/image_tools/batch_image_resize_screen.h"
#include "presentation/screens/image_tools/image_canvas_views.h"
#include "presentation/screens/image_tools/image_editor_workers.h"
#include "presentation/screens/image_tools/image_operations.h"
#include "presentation/screens/image_tools/image_pixel_ops.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/table_tool_support.h"
#include "utils/image_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeySequence>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

using namespace image_editor;


namespace {
constexpr int kDecodeLimitMb = 512;

// The text after "Error: ": an unsupported operation says so, any other failure its message.
QString editorExceptionText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const UnsupportedOperation &unsupported) {
        return unsupported.toString();
    } catch (...) {
        return displayMessage(std::current_exception());
    }
}

// An operation's ending, read where it ends: its outcome, or the exception's full text.
struct EditorSettled {
    OperationOutcome outcome;
    std::optional<QString> exception;
};
} // namespace

ImageToolsScreen::ImageToolsScreen(QWidget *parent) : QWidget(parent) {
    setObjectName("imageToolsScreen");
    setFocusPolicy(Qt::StrongFocus);
    // Qt's reader refuses pictures above 128 MB decoded; a 50-megapixel photo needs about 200.
    if (QImageReader::allocationLimit() < kDecodeLimitMb) QImageReader::setAllocationLimit(kDecodeLimitMb);
    m_network = new QNetworkAccessManager(this);
    m_operation = [this](const OperationRequest &request) { return runOperation(request, m_network); };
    m_decoder = [](const QByteArray &bytes) { return parseInWorker(bytes); };
    m_flattener = &flattenInWorker;

    m_autoProcessTimer = new QTimer(this);
    m_autoProcessTimer->setSingleShot(true);
    m_autoProcessTimer->setInterval(500);
    connect(m_autoProcessTimer, &QTimer::timeout, this, &ImageToolsScreen::autoProcessFired);

    // 0 → 1 in 1,200 ms and back, over and over.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(2400);
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulseValue = v.toDouble();
        if (m_pulseCircle) m_pulseCircle->update();
    });

    m_shownDark = AppTheme::isDark();
    buildStaticParts();
    bindShortcuts();
    refresh();
}

ImageToolsScreen::~ImageToolsScreen() {
    m_autoProcessTimer->stop();
    m_pulse->stop();
}

void ImageToolsScreen::setOperationForTesting(OperationSeam seam) {
    m_operation = seam ? std::move(seam) : OperationSeam([this](const OperationRequest &request) {
        return runOperation(request, m_network);
    });
}

void ImageToolsScreen::setDecoderForTesting(Decoder decoder) {
    m_decoder = decoder ? std::move(decoder) : Decoder([](const QByteArray &b) { return parseInWorker(b); });
    m_pictureView->setDecoder(m_decoder);
    m_fittedView->setDecoder(m_decoder);
}

void ImageToolsScreen::setFlattenerForTesting(Flattener flattener) {
    m_flattener = flattener ? std::move(flattener) : Flattener(&flattenInWorker);
}

void ImageToolsScreen::setAutoProcessDelayForTesting(int milliseconds) { m_autoProcessTimer->setInterval(milliseconds); }
bool ImageToolsScreen::autoProcessPending() const { return m_autoProcessTimer->isActive(); }
bool ImageToolsScreen::pulseRunning() const { return m_pulse->state() == QAbstractAnimation::Running; }

void ImageToolsScreen::fireAutoProcessForTesting() {
    if (!m_autoProcessTimer->isActive()) return;
    m_autoProcessTimer->stop();
    autoProcessFired();
}

void ImageToolsScreen::autoProcessFired() {
    // A change that lands during a run is dropped, not scheduled again.
    if (m_state.hasPicture() && !m_state.processing) process();
}

QFuture<std::optional<QImage>> ImageToolsScreen::decode(const QByteArray &bytes) { return m_decoder(bytes); }

void ImageToolsScreen::bindShortcuts() {
    auto bind = [this](QKeyCombination keys, std::function<void()> run) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, std::move(run));
    };
    // On Linux Cmd and Ctrl are one key, so each binding is made once.
    bind(Qt::CTRL | Qt::Key_Z, [this] { undo(); });
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_Z, [this] { redo(); });
    bind(Qt::CTRL | Qt::Key_Y, [this] { redo(); });
    bind(Qt::CTRL | Qt::Key_S, [this] {
        if (m_state.result) saveResult();
    });
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_S, [this] {
        if (m_state.result) applyResultToSource();
    });
    bind(Qt::CTRL | Qt::Key_O, [this] { pickFile(); });
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter})
        bind(Qt::CTRL | enter, [this] {
            if (m_state.canProcess()) process();
        });
    bind(Qt::CTRL | Qt::Key_Equal, [this] { zoomIn(); });
    bind(Qt::CTRL | Qt::Key_Minus, [this] { zoomOut(); });
    bind(Qt::CTRL | Qt::Key_0, [this] { zoomFit(); });
}

// ---- intake, history and results ----

void ImageToolsScreen::pickFile() {
    FilePicker::Options options;
    options.filter = QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.tiff)");
    table_tools::onSettled(
        this, FilePicker::openFile(this, AppStrings::of("img_open_image"), options),
        [this](const std::optional<QString> &path) {
            if (!path || path->isEmpty()) return;
            QFile file(*path);
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
            const QString name = QFileInfo(*path).fileName();
            const QString label = formatLabelOfName(name);
            table_tools::onSettled(
                this, decode(bytes),
                [this, bytes, name, label](const std::optional<QImage> &image) {
                    if (!image) {
                        m_state.error = AppStrings::of("img_err_read_image");
                        refresh();
                        return;
                    }
                    m_state.sourceBytes = bytes;
                    m_state.sourceImage = *image;
                    m_state.fileName = name;
                    m_state.formatLabel = label;
                    forgetPictureWork(m_state);
                    setSizeFields(m_state, image->size());
                    resetCrop(m_state);
                    resetAdjustments(m_state);
                    pushHistory(m_state);
                    ++m_restoreGeneration;
                    m_editsPending = false;
                    m_resultSaved = false;
                    refresh();
                },
                [](const QString &) {});
        },
        [this](const QString &message) { table_tools::showMessage(this, message, true); });
}

void ImageToolsScreen::undo() {
    if (auto entry = stepBack(m_state)) loadHistoryEntry(*entry);
}

void ImageToolsScreen::redo() {
    if (auto entry = stepForward(m_state)) loadHistoryEntry(*entry);
}

void ImageToolsScreen::loadHistoryEntry(const QByteArray &entry) {
    const quint64 generation = ++m_restoreGeneration;
    refresh(); // the position and the buttons follow at once
    table_tools::onSettled(
        this, decode(entry),
        [this, entry, generation](const std::optional<QImage> &image) {
            // Only the newest request is shown; an older restore that ends later is dropped.
            if (!image || generation != m_restoreGeneration) return;
            m_state.sourceBytes = entry;
            m_state.sourceImage = *image;
            m_state.result.reset();
            setSizeFields(m_state, image->size());
            m_editsPending = true;
            refresh();
        },
        [](const QString &) {});
}

void ImageToolsScreen::applyResultToSource() {
    if (!m_state.result) return;
    const ImageResult result = *m_state.result;
    table_tools::onSettled(
        this, decode(result.bytes),
        [this, result](const std::optional<QImage> &image) {
            if (!image) return;
            m_state.sourceBytes = result.bytes;
            m_state.sourceImage = *image;
            m_state.formatLabel = result.format;
            m_state.result.reset();
            setSizeFields(m_state, image->size());
            resetAdjustments(m_state);
            pushHistory(m_state);
            ++m_restoreGeneration;
            m_editsPending = true;
            refresh();
        },
        [](const QString &) {});
}

void ImageToolsScreen::saveResult() {
    if (!m_state.result) return;
    saveResultAsking();
}

QFuture<bool> ImageToolsScreen::saveResultAsking() {
    // With no result shown, pending edits save the current picture under its own name.
    ImageResult toSave;
    const bool ofResult = m_state.result.has_value();
    if (ofResult) {
        toSave = *m_state.result;
    } else if (m_state.sourceBytes) {
        toSave.bytes = *m_state.sourceBytes;
        toSave.fileName = m_state.fileName;
    } else {
        return async::ready(true);
    }
    FilePicker::Options options;
    options.startIn = toSave.fileName;
    auto promise = async::startedPromise<bool>();
    table_tools::onSettled(
        this, FilePicker::saveFile(this, AppStrings::of("img_save_image"), options),
        [this, promise, toSave, ofResult](const std::optional<QString> &path) {
            bool saved = false;
            if (path && !path->isEmpty()) {
                QSaveFile file(*path);
                saved = file.open(QIODevice::WriteOnly) && file.write(toSave.bytes) == toSave.bytes.size() && file.commit();
                if (saved) {
                    if (ofResult) m_resultSaved = true;
                    else m_editsPending = false;
                    FloatingMessage::show(this, QStringLiteral("✅ ") + AppStrings::of("img_saved") + QStringLiteral(": ") + *path,
                                          4000, QColor(0x10B981));
                }
            }
            promise->addResult(saved);
            promise->finish();
        },
        [promise](const QString &) {
            promise->addResult(false);
            promise->finish();
        });
    return promise->future();
}

void ImageToolsScreen::closeImage() {
    if (!m_state.hasPicture()) return;
    m_state.sourceBytes.reset();
    m_state.sourceImage.reset();
    m_state.fileName.clear();
    m_state.formatLabel.clear();
    forgetPictureWork(m_state);
    ++m_restoreGeneration;
    m_editsPending = false;
    m_resultSaved = false;
    refresh();
}

void ImageToolsScreen::resetAll() {
    if (!m_state.result) return;
    m_state.result.reset();
    m_state.error.reset();
    refresh();
}

void ImageToolsScreen::saveFaviconsToFolder() {
    if (m_state.favicons.isEmpty()) return;
    const QMap<int, QByteArray> set = m_state.favicons;
    table_tools::onSettled(
        this, FilePicker::chooseFolder(this, AppStrings::of("img_pick_favicon_folder")),
        [this, set](const std::optional<QString> &folder) {
            if (!folder || folder->isEmpty()) return;
            // One file after another; the first failure stops the save, earlier files stay.
            auto write = [](const QString &path, const QByteArray &bytes) {
                QSaveFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                    return std::optional<QString>(path + QStringLiteral(": ") + file.errorString());
                return std::optional<QString>();
            };
            for (auto it = set.constBegin(); it != set.constEnd(); ++it)
                if (auto failure = write(*folder + QLatin1Char('/') + faviconFileName(it.key()), it.value())) {
                    FloatingMessage::show(this, QStringLiteral("❌ ") + *failure, 4000, QColor(0xEF4444));
                    return;
                }
            if (auto failure = write(*folder + QStringLiteral("/favicon-snippet.html"), faviconSnippet().toUtf8())) {
                FloatingMessage::show(this, QStringLiteral("❌ ") + *failure, 4000, QColor(0xEF4444));
                return;
            }
            FloatingMessage::show(this, QStringLiteral("✅ ") + AppStrings::of("img_favicon_saved_in") + QLatin1Char(' ') + *folder,
                                  4000, QColor(0x10B981));
        },
        [this](const QString &message) { table_tools::showMessage(this, message, true); });
}

// ---- processing ----

void ImageToolsScreen::process() {
    if (!m_state.sourceImage || !m_state.sourceBytes) return;
    if (m_state.processing) return; // the only lock: one job at a time
    m_state.processing = true;
    m_state.result.reset();
    m_state.error.reset();
    const Operation operation = operationOf(m_state.currentTool);
    if (operation == Operation::none) {
        m_state.processing = false;
        refresh();
        return;
    }
    m_state.processingMessage = operation == Operation::removeBg && !m_state.bgLocal
                                    ? AppStrings::of("img_processing_remove_bg_api")
                                    : statusText(operation, m_state.currentTool);
    refresh();
    QFuture<EditorSettled> settled;
    try {
        settled = m_operation(OperationRequest{operation, m_state.currentTool, m_state})
                      .then([](QFuture<OperationOutcome> done) -> EditorSettled {
                          try {
                              return {done.result(), std::nullopt};
                          } catch (...) {
                              return {{}, editorExceptionText(std::current_exception())};
                          }
                      });
    } catch (...) {
        settled = async::ready(EditorSettled{{}, editorExceptionText(std::current_exception())});
    }
    table_tools::onSettled(
        this, settled,
        [this](const EditorSettled &s) {
            if (s.exception) {
                m_state.error = QStringLiteral("Error: ") + *s.exception;
            } else if (s.outcome.failure) {
                m_state.error = *s.outcome.failure;
            } else if (s.outcome.newSourceBytes && s.outcome.newSourceImage) {
                // A finished crop: the source is replaced and the tool goes back to select.
                m_state.sourceBytes = *s.outcome.newSourceBytes;
                m_state.sourceImage = *s.outcome.newSourceImage;
                if (s.outcome.newFormatLabel) m_state.formatLabel = *s.outcome.newFormatLabel;
                m_state.result.reset();
                setSizeFields(m_state, s.outcome.newSourceImage->size());
                m_state.cropLeft = m_state.cropTop = 0.0;
                m_state.cropRight = m_state.cropBottom = 1.0;
                pushHistory(m_state);
                m_state.currentTool = Tool::select;
                m_editsPending = true;
                FloatingMessage::show(this, QStringLiteral("✅ ") + AppStrings::of("img_crop_applied"), 2000, QColor(0x10B981));
            } else if (!s.outcome.favicons.isEmpty()) {
                m_state.favicons = s.outcome.favicons;
            } else if (s.outcome.result) {
                m_state.result = s.outcome.result;
                m_resultSaved = false;
            }
            m_state.processing = false;
            refresh();
        },
        [this](const QString &message) {
            m_state.error = QStringLiteral("Error: ") + message;
            m_state.processing = false;
            refresh();
        });
}

void ImageToolsScreen::scheduleAutoProcess() {
    if (!m_state.sourceBytes) return;
    m_autoProcessTimer->start();
}

void ImageToolsScreen::switchTool(Tool tool) {
    m_autoProcessTimer->stop();
    m_state.currentTool = tool;
    m_state.result.reset();
    m_state.error.reset();
    refresh();
}

void ImageToolsScreen::setZoom(double zoom) {
    image_editor::setZoom(m_state, zoom);
    refresh();
}

void ImageToolsScreen::zoomIn() { setZoom(zoomedIn(m_state.zoom)); }
void ImageToolsScreen::zoomOut() { setZoom(zoomedOut(m_state.zoom)); }
void ImageToolsScreen::zoomFit() { setZoom(1.0); }

void ImageToolsScreen::openBatchResize() { table_tools::pushPage(this, new BatchImageResizeScreen); }
void ImageToolsScreen::openAppIcons() { table_tools::pushPage(this, new AppIconGeneratorScreen); }

// ---- unsaved work ----

void ImageToolsScreen::leave() {
    Unsaved::leaveAsking(this, [this] { emit backRequested(); });
}

// A drawing not yet flattened is work too: closing would lose it.
bool ImageToolsScreen::hasUnsavedChanges() const {
    return (m_state.result && !m_resultSaved) || m_editsPending || m_state.hasDrawing();
}

QString ImageToolsScreen::unsavedSummary() const {
    return AppStrings::of("img_title") + QStringLiteral(": ") + (m_state.result ? m_state.result->fileName : m_state.fileName);
}

QFuture<bool> ImageToolsScreen::saveUnsavedChanges() {
    if (!hasUnsavedChanges()) return async::ready(true);
    if (!m_state.hasDrawing() || m_state.result) return saveResultAsking();
    // The picture saved holds the drawing: flatten first, then save the new source.
    auto promise = async::startedPromise<bool>();
    table_tools::onSettled(
        this, runFlatten(),
        [this, promise](bool flattened) {
            if (!flattened) {
                promise->addResult(false);
                promise->finish();
                return;
            }
            table_tools::onSettled(
                this, saveResultAsking(),
                [promise](bool saved) {
                    promise->addResult(saved);
                    promise->finish();
                },
                [promise](const QString &) {
                    promise->addResult(false);
                    promise->finish();
                });
        },
        [promise](const QString &) {
            promise->addResult(false);
            promise->finish();
        });
    return promise->future();
}

void ImageToolsScreen::discardUnsavedChanges() {
    m_state.result.reset();
    m_state.strokes.clear();
    m_state.shapes.clear();
    m_state.currentStroke.reset();
    m_state.currentShape.reset();
    m_editsPending = false;
    m_resultSaved = false;
    refresh();
}

// ---- lifecycle ----

void ImageToolsScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // After the first frame, if still shown and still empty.
    QTimer::singleShot(0, this, [this] { updatePulse(); });
}

// A tab in the background keeps no animation running: it would wake the event loop for nothing.
void ImageToolsScreen::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_pulse->stop();
}

void ImageToolsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kMenuBarWidth;
    if (m_topBar && m_topBar->property("wide").toBool() != wide) rebuildTopBar();
}

void ImageToolsScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_shownDark != AppTheme::isDark()) {
        m_shownDark = AppTheme::isDark();
        refresh();
    }
}

void ImageToolsScreen::updatePulse() {
    const bool run = !m_state.hasPicture() && isVisible();
    if (run && m_pulse->state() != QAbstractAnimation::Running) m_pulse->start();
    if (!run && m_pulse->state() == QAbstractAnimation::Running) m_pulse->stop();
}

void ImageToolsScreen::refresh() {
    rebuildTopBar();
    refreshToolbar();
    refreshCanvas();
    rebuildPanel();
    rebuildStatusBar();
    updatePulse();
}

WF_TOOL_SCREEN(image_tools, [](const ToolScreenContext &) -> QWidget * { return new ImageToolsScreen; });
