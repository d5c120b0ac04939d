#pragma once
// The batch resizer's page: picked files as tiles, the size, mode and format settings, and runs
// of the batch resize job over all items, strictly one after another, into a folder chosen per
// run. The image editor pushes it over itself; it takes nothing and returns nothing.
//
// Threads: sizes are probed in the shared thread pool (the header first, a full decode only
// when the header gives none), thumbnails are decoded scaled there too, and each item of a run
// reads, resizes, encodes and writes its file in one pool task of its own. Closing the page
// during a run lets the item under way write its file; no further item starts and no summary
// is made. Output files go through a temporary file renamed into place; an output that would
// replace one of the run's inputs fails that item instead.
#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/image_tools/batch_resize_job.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QVBoxLayout;
class FlowLayout;
class ToggleSwitch;

class BatchImageResizeScreen : public QWidget {
    Q_OBJECT
public:
    explicit BatchImageResizeScreen(QWidget *parent = nullptr);

    // Runs in a pool thread for each item; tests hold an item or record its parameters here.
    using Worker = std::function<std::optional<batch_resize::ResizeResult>(const batch_resize::ResizeParams &)>;
    void setWorkerForTesting(Worker worker);

    const QList<batch_resize::BatchItem> &items() const { return m_items; }
    bool isProcessing() const { return m_processing; }
    std::optional<QString> summary() const { return m_summary; }
    std::optional<QString> outputDir() const { return m_outputDir; }

    void pickFiles();
    void applyPreset(batch_resize::SizePresetId preset);
    void removeItem(int index);
    void clearAll();
    void runBatchResize();
    void openFolder(const QString &path);

    // The window width from which the settings stand beside the grid.
    static constexpr int kSideBySideWidth = 900;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct RunState;
    QWidget *buildAppBar();
    QWidget *buildEmptyState();
    QWidget *buildSettingsPanel();
    QWidget *numField(const QString &caption, QLineEdit *edit);
    QWidget *buildTile(int index);
    void probeDimensions(const QString &path);
    void loadThumbnail(const QString &path);
    void runItem(std::shared_ptr<RunState> run, int index);
    void finishItem(std::shared_ptr<RunState> run, int index, const std::optional<batch_resize::ResizeResult> &result,
                    const QString &error);
    // Settings changes leave the tiles as they are.
    void refresh(bool tiles = true);
    void rebuildGrid();
    void placePanel();
    void restyle();

    QList<batch_resize::BatchItem> m_items;
    batch_resize::SizePresetId m_preset = batch_resize::SizePresetId::custom;
    bool m_keepAspect = true;
    bool m_noUpscale = true;
    batch_resize::ResizeMode m_mode = batch_resize::ResizeMode::byPixels;
    int m_percent = 100;
    batch_resize::OutputFormat m_format = batch_resize::OutputFormat::keepOriginal;
    int m_quality = 90;
    bool m_processing = false;
    int m_doneCount = 0;
    std::optional<QString> m_outputDir;
    std::optional<QString> m_summary;
    QHash<QString, QImage> m_thumbnails;
    Worker m_worker;
    bool m_shownDark = false;

    QPushButton *m_clearButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_content = nullptr;
    QBoxLayout *m_contentLayout = nullptr;
    QWidget *m_gridColumn = nullptr;
    QLabel *m_gridHeader = nullptr;
    FlowLayout *m_grid = nullptr;
    QWidget *m_panelLine = nullptr;
    QWidget *m_panel = nullptr;
    QPushButton *m_byPixels = nullptr;
    QPushButton *m_byPercent = nullptr;
    QWidget *m_pixelBox = nullptr;
    QWidget *m_percentBox = nullptr;
    QComboBox *m_presetMenu = nullptr;
    QLineEdit *m_widthEdit = nullptr;
    QLineEdit *m_heightEdit = nullptr;
    ToggleSwitch *m_keepAspectSwitch = nullptr;
    ToggleSwitch *m_noUpscaleSwitch = nullptr;
    QLabel *m_percentCaption = nullptr;
    QSlider *m_percentSlider = nullptr;
    QComboBox *m_formatMenu = nullptr;
    QWidget *m_qualityBox = nullptr;
    QLabel *m_qualityCaption = nullptr;
    QSlider *m_qualitySlider = nullptr;
    QWidget *m_progressBox = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressText = nullptr;
    QPushButton *m_runButton = nullptr;
    QWidget *m_finishedBox = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QPushButton *m_openFolderButton = nullptr;
};
