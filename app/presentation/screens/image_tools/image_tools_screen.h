#pragma once
// The image editor: one picture in memory, a tool at a time, a result previewed over the
// source and then applied or saved, and a history of at most 20 pictures with undo and redo.
//
// State lives in one EditorState changed on the GUI thread, each change followed by
// refresh(). Decoding and pixel work run in pool tasks (image_editor_workers); each reply is
// applied only if the screen still exists, since the screen is the context of every
// continuation. Processing goes through one operation seam (image_operations by default).
#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "presentation/screens/image_tools/image_editor_model.h"
#include "presentation/screens/image_tools/image_editor_workers.h"
#include "presentation/screens/image_tools/image_operations.h"
#include "presentation/widgets/unsaved_changes.h"

class QHBoxLayout;
class QNetworkAccessManager;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;
class ImagePictureView;
class ImageFittedView;
class ImageInteractiveCropper;

namespace image_editor {

// One menu entry; an entry without an action is disabled.
struct MenuItem {
    QString icon;
    QString label;
    QString shortcut;
    std::function<void()> action;
    bool divider = false;
};
enum class Menu { file, edit, adjust, filter, tools, view };

} // namespace image_editor

class ImageToolsScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit ImageToolsScreen(QWidget *parent = nullptr);
    ~ImageToolsScreen() override;

    static constexpr int kMenuBarWidth = 720;

    const image_editor::EditorState &state() const { return m_state; }

    // Seams for tests: the operations, the decoder, the debounce and pulse durations.
    using Decoder = std::function<QFuture<std::optional<QImage>>(const QByteArray &)>;
    void setOperationForTesting(image_editor::OperationSeam seam);
    void setDecoderForTesting(Decoder decoder);
    void setAutoProcessDelayForTesting(int milliseconds);
    bool autoProcessPending() const;
    bool pulseRunning() const;
    // Fires the pending automatic run at once, as the timer would.
    void fireAutoProcessForTesting();
    // Changes tool settings as the later settings sections will.
    image_editor::EditorState &stateForTesting() { return m_state; }

    void pickFile();
    void undo();
    void redo();
    void applyResultToSource();
    void saveResult();
    void closeImage();
    void resetAll();
    void process();
    void scheduleAutoProcess();
    void switchTool(image_editor::Tool tool);
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void openBatchResize();
    void openAppIcons();
    // Writes the favicon set and its snippet into a folder the user picks.
    void saveFaviconsToFolder();
    // Burns the pending strokes and shapes into the source, which becomes a PNG.
    void flattenDrawing();
    // The flattening worker, replaceable so a test can make a step fail.
    using Flattener = std::function<QFuture<image_editor::FlattenReply>(QByteArray, QList<image_editor::DrawingStroke>,
                                                                        QList<image_editor::ShapeItem>)>;
    void setFlattenerForTesting(Flattener flattener);
    // The drawing area's drag, in picture pixels, by the current tool.
    void drawingDragStart(QPointF p);
    void drawingDragUpdate(QPointF p);
    void drawingDragEnd();
    // Back and close: asks about pending work first.
    void leave();

    QList<image_editor::MenuItem> menuItems(image_editor::Menu menu);

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

    void refresh();

signals:
    void backRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindShortcuts();
    void autoProcessFired();
    void buildStaticParts();
    void rebuildTopBar();
    void rebuildStatusBar();
    void rebuildPanel();
    void refreshToolbar();
    void refreshCanvas();
    QWidget *buildAppBar();
    QWidget *buildMenuBar();
    QWidget *buildToolbar();
    QWidget *buildDropZone();
    QWidget *buildProgressView();
    QWidget *buildErrorView();
    QWidget *buildHistoryPanel();
    QWidget *buildResultPreview();
    QWidget *buildToolSettings();
    QWidget *buildFaviconGrid();
    QWidget *adjSlider(const QString &label, std::function<void(double)> change, std::function<QString(double)> valueText,
                       double value, double minimum, double maximum, bool autoProcess = true);
    QWidget *chipToggle(const QString &label, const QString &icon, bool selected, std::function<void()> tap);
    // A small information chip, without an action (the drawing tools' sections use it).
    QWidget *chip(const QString &text);
    QWidget *propInput(QString *text, const QString &hint, bool enabled = true, bool obscure = false);
    QWidget *settingsResize();
    QWidget *settingsRotate();
    QWidget *settingsConvert();
    QWidget *settingsCompress();
    QWidget *settingsRemoveBg();
    QWidget *settingsBrush();
    QWidget *settingsShapes();
    QWidget *settingsEyedropper();
    QWidget *buildCropCanvas();
    void refreshCropCanvas();
    void refreshDrawingArea();
    // Resolves true once the flattened picture is the source, false when a step failed.
    QFuture<bool> runFlatten();
    QPushButton *menuButton(const QString &title, image_editor::Menu menu);
    QPushButton *toolbarButton(const QString &icon, const QString &label, std::optional<image_editor::Tool> tool,
                               std::function<void()> action);
    void updatePulse();
    void loadHistoryEntry(const QByteArray &entry);
    QFuture<bool> saveResultAsking();
    void markSaved();
    QFuture<std::optional<QImage>> decode(const QByteArray &bytes);

    image_editor::EditorState m_state;
    image_editor::OperationSeam m_operation;
    Decoder m_decoder;
    Flattener m_flattener;
    // A restore older than the newest request is dropped when it finishes.
    quint64 m_restoreGeneration = 0;
    // Edits applied since the picture was opened or last saved.
    bool m_editsPending = false;
    bool m_resultSaved = false;
    bool m_shownDark = false;
    image_editor::Tool m_highlighted = image_editor::Tool::select;
    // The result thumbnail, decoded once per result.
    QImage m_thumb;
    QByteArray m_thumbOf;

    QTimer *m_autoProcessTimer = nullptr;
    QVariantAnimation *m_pulse = nullptr;
    double m_pulseValue = 0.0;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_topBar = nullptr;
    QVBoxLayout *m_topBarLayout = nullptr;
    QWidget *m_toolbar = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_processButton = nullptr;
    QList<QPair<image_editor::Tool, QPushButton *>> m_toolButtons;
    QStackedWidget *m_canvas = nullptr;
    QWidget *m_dropZone = nullptr;
    QWidget *m_pulseCircle = nullptr;
    ImagePictureView *m_pictureView = nullptr;
    ImageFittedView *m_fittedView = nullptr;
    QWidget *m_cropCanvas = nullptr;
    ImageInteractiveCropper *m_cropper = nullptr;
    QLabel *m_cropSize = nullptr;
    QPushButton *m_applyCrop = nullptr;
    QPushButton *m_cropSave = nullptr;
    QWidget *m_progressView = nullptr;
    QLabel *m_progressText = nullptr;
    class BusySpinner *m_progressSpinner = nullptr;
    QWidget *m_errorView = nullptr;
    QWidget *m_faviconView = nullptr;
    QVBoxLayout *m_faviconLayout = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_panelLine = nullptr;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QWidget *m_statusBar = nullptr;
    QHBoxLayout *m_statusLayout = nullptr;
};
