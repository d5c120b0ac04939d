#include "presentation/screens/image_tools/batch_image_resize_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "platform/url_launcher.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "utils/image_codec.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSet>
#include <QSlider>
#include <QStackedWidget>
#include <QtConcurrent>

using namespace batch_resize;

namespace {

const QColor kResizeGreen(QRgb(0x10B981));
const QColor kResizeBlue(QRgb(0x3B82F6));
constexpr int kTileWidth = 180;
constexpr int kTileHeight = 212; // 180 / 0.85

QByteArray resizeReadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw AppException(file.errorString());
    return bytes;
}

void resizeWriteFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw AppException(file.errorString());
    if (file.write(bytes) != bytes.size()) throw AppException(file.errorString());
    if (!file.commit()) throw AppException(file.errorString());
}

// The size from the header, a full decode when the header gives none; nothing on any failure.
std::optional<QSize> resizeProbe(const QString &path) {
    try {
        const QByteArray bytes = resizeReadFile(path);
        if (auto size = ImageCodec::headerSize(bytes)) return size;
        if (auto image = decodeImage(bytes)) return image->size();
    } catch (const AppException &) {
    }
    return std::nullopt;
}

struct ResizeOutcome {
    std::optional<ResizeResult> result; // none with no error: the codec refused the picture
    QString error;
};

QString resizeKeyPath(const QString &path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QSlider *resizeSlider(int min, int max, int step, int value) {
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(min / step, max / step);
    slider->setPageStep(1);
    slider->setValue(value / step);
    return slider;
}

} // namespace

struct BatchImageResizeScreen::RunState {
    int width = 0;
    int height = 0;
    int succeeded = 0;
    int failed = 0;
    QString outputDir;
    QSet<QString> inputs;
};

BatchImageResizeScreen::BatchImageResizeScreen(QWidget *parent) : QWidget(parent) {
    setObjectName("batchImageResizeScreen");
    m_worker = [](const ResizeParams &p) { return resizeInWorker(p); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    column->addWidget(Kit::divider(this));
    m_body = new QStackedWidget(this);
    m_body->addWidget(buildEmptyState());

    m_content = new QWidget;
    m_contentLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_gridColumn = new QWidget;
    auto *gridColumn = new QVBoxLayout(m_gridColumn);
    gridColumn->setContentsMargins(16, 12, 16, 12);
    m_gridHeader = new QLabel;
    m_gridHeader->setObjectName("resizeGridHeader");
    m_gridHeader->setTextFormat(Qt::RichText);
    gridColumn->addWidget(m_gridHeader);
    auto scroll = Kit::scrollPage(m_gridColumn, "resizeGridScroll");
    m_grid = new FlowLayout(scroll.page, 10);
    gridColumn->addWidget(scroll.area, 1);
    m_contentLayout->addWidget(m_gridColumn, 1);
    m_panelLine = Kit::divider(m_content);
    m_contentLayout->addWidget(m_panelLine);
    m_panel = buildSettingsPanel();
    m_contentLayout->addWidget(m_panel);
    m_body->addWidget(m_content);
    column->addWidget(m_body, 1);
    m_shownDark = AppTheme::isDark();
    restyle();
    refresh();
}

void BatchImageResizeScreen::setWorkerForTesting(Worker worker) {
    m_worker = worker ? std::move(worker) : Worker([](const ResizeParams &p) { return resizeInWorker(p); });
}

QWidget *BatchImageResizeScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName("resizeAppBar");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->addWidget(Kit::iconTile("photo_size_select_large", c.primary, 18, 30, 8));
    row->addWidget(Kit::label("Batch Image Resize", c.onSurface, 17, QFont::DemiBold));
    row->addStretch(1);
    m_clearButton = Kit::textButton(AppStrings::of("imgresize_clear"));
    m_clearButton->setObjectName("resizeClear");
    Kit::setButtonIcon(m_clearButton, "clear_all", c.primary);
    connect(m_clearButton, &QPushButton::clicked, this, &BatchImageResizeScreen::clearAll);
    row->addWidget(m_clearButton);
    m_addButton = Kit::pill(c.primary, "add_photo_alternate", AppStrings::of("imgresize_add_images"), 0.14, 0.0);
    m_addButton->setObjectName("resizeAddImages");
    connect(m_addButton, &QPushButton::clicked, this, &BatchImageResizeScreen::pickFiles);
    row->addWidget(m_addButton);
    return bar;
}

QWidget *BatchImageResizeScreen::buildEmptyState() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget;
    page->setObjectName("resizeEmptyState");
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    auto centred = [column](QWidget *w) { column->addWidget(w, 0, Qt::AlignHCenter); };
    centred(Kit::iconTile("photo_size_select_large", c.primary, 44, 88, 22));
    column->addSpacing(12);
    centred(Kit::label("Batch Image Resize", c.onSurface, 22, QFont::Bold));
    auto *desc = Kit::paragraph(AppStrings::of("imgresize_empty_desc"), c.onSurfaceVariant, 14);
    desc->setAlignment(Qt::AlignHCenter);
    centred(desc);
    column->addSpacing(12);
    auto *pick = Kit::filledButton(c.primary, "add_photo_alternate", AppStrings::of("imgresize_pick_images"));
    pick->setObjectName("resizePickImages");
    connect(pick, &QPushButton::clicked, this, &BatchImageResizeScreen::pickFiles);
    centred(pick);
    column->addSpacing(10);
    auto *formats = new QWidget;
    auto *formatRow = new QHBoxLayout(formats);
    formatRow->setContentsMargins(0, 0, 0, 0);
    for (const char *name : {"JPG", "PNG", "WebP", "BMP", "GIF", "TIFF"})
        formatRow->addWidget(Kit::badge(QString::fromLatin1(name), c.onSurfaceVariant, 11, QFont::Medium));
    centred(formats);
    column->addStretch(1);
    return page;
}

QWidget *BatchImageResizeScreen::numField(const QString &caption, QLineEdit *edit) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(Kit::label(caption, AppTheme::colors().onSurfaceVariant, 12));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(edit);
    return box;
}

QWidget *BatchImageResizeScreen::buildSettingsPanel() {
    const auto &c = AppTheme::colors();
    auto scroll = Kit::scrollPage(nullptr, "resizeSettings");
    scroll.area->setWidgetResizable(true);
    auto *column = new QVBoxLayout(scroll.page);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(Kit::caption(AppStrings::of("imgresize_resize_options"), c.onSurfaceVariant, 12, QFont::Bold, 1));

    auto *segments = new QWidget;
    auto *segRow = new QHBoxLayout(segments);
    segRow->setContentsMargins(0, 0, 0, 0);
    segRow->setSpacing(0);
    m_byPixels = Kit::outlinedButton(c.primary, "grid_on", "By Pixels");
    m_byPixels->setObjectName("resizeModePixels");
    m_byPercent = Kit::outlinedButton(c.primary, "percent", "By %");
    m_byPercent->setObjectName("resizeModePercent");
    for (QPushButton *b : {m_byPixels, m_byPercent}) {
        b->setCheckable(true);
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton:checked { background: %1; }")
                                               .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.18))));
        segRow->addWidget(b, 1);
    }
    connect(m_byPixels, &QPushButton::clicked, this, [this] {
        m_mode = ResizeMode::byPixels;
        refresh(false);
    });
    connect(m_byPercent, &QPushButton::clicked, this, [this] {
        m_mode = ResizeMode::byPercentage;
        refresh(false);
    });
    column->addWidget(segments);

    m_pixelBox = new QWidget;
    auto *pixels = new QVBoxLayout(m_pixelBox);
    pixels->setContentsMargins(0, 0, 0, 0);
    pixels->setSpacing(8);
    pixels->addWidget(Kit::label("Preset", c.onSurfaceVariant, 12));
    m_presetMenu = new QComboBox;
    m_presetMenu->setObjectName("resizePreset");
    for (const SizePreset &p : sizePresets()) m_presetMenu->addItem(p.label);
    connect(m_presetMenu, &QComboBox::activated, this, [this](int index) { applyPreset(SizePresetId(index)); });
    pixels->addWidget(m_presetMenu);
    auto *fields = new QWidget;
    auto *fieldRow = new QHBoxLayout(fields);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    m_widthEdit = new QLineEdit("1024");
    m_widthEdit->setObjectName("resizeWidth");
    m_heightEdit = new QLineEdit("1024");
    m_heightEdit->setObjectName("resizeHeight");
    fieldRow->addWidget(numField("Width (px)", m_widthEdit));
    fieldRow->addWidget(numField("Height (px)", m_heightEdit));
    pixels->addWidget(fields);
    auto switchRow = [&](const QString &text, ToggleSwitch *toggle, QVBoxLayout *into) {
        auto *row = new QHBoxLayout;
        auto *label = Kit::paragraph(text, c.onSurface, 13);
        row->addWidget(label, 1);
        row->addWidget(toggle);
        into->addLayout(row);
    };
    m_keepAspectSwitch = new ToggleSwitch(m_keepAspect);
    m_keepAspectSwitch->setObjectName("resizeKeepAspect");
    connect(m_keepAspectSwitch, &ToggleSwitch::clicked, this, [this](bool on) {
        m_keepAspect = on;
        refresh(false);
    });
    m_noUpscaleSwitch = new ToggleSwitch(m_noUpscale);
    m_noUpscaleSwitch->setObjectName("resizeNoUpscale");
    connect(m_noUpscaleSwitch, &ToggleSwitch::clicked, this, [this](bool on) {
        m_noUpscale = on;
        refresh(false);
    });
    switchRow("Maintain aspect ratio", m_keepAspectSwitch, pixels);
    switchRow(AppStrings::of("imgresize_dont_enlarge"), m_noUpscaleSwitch, pixels);
    column->addWidget(m_pixelBox);

    m_percentBox = new QWidget;
    auto *percent = new QVBoxLayout(m_percentBox);
    percent->setContentsMargins(0, 0, 0, 0);
    m_percentCaption = Kit::label(QString(), c.onSurface, 13, QFont::Medium);
    percent->addWidget(m_percentCaption);
    m_percentSlider = resizeSlider(5, 200, 5, m_percent);
    m_percentSlider->setObjectName("resizePercent");
    connect(m_percentSlider, &QSlider::valueChanged, this, [this](int v) {
        m_percent = v * 5;
        refresh(false);
    });
    percent->addWidget(m_percentSlider);
    column->addWidget(m_percentBox);

    column->addWidget(Kit::caption("OUTPUT", c.onSurfaceVariant, 12, QFont::Bold, 1));
    m_formatMenu = new QComboBox;
    m_formatMenu->setObjectName("resizeFormat");
    for (OutputFormat f : outputFormats()) m_formatMenu->addItem(outputFormatLabel(f));
    connect(m_formatMenu, &QComboBox::activated, this, [this](int index) {
        m_format = OutputFormat(index);
        refresh(false);
    });
    column->addWidget(m_formatMenu);
    m_qualityBox = new QWidget;
    auto *quality = new QVBoxLayout(m_qualityBox);
    quality->setContentsMargins(0, 0, 0, 0);
    m_qualityCaption = Kit::label(QString(), c.onSurface, 13, QFont::Medium);
    quality->addWidget(m_qualityCaption);
    m_qualitySlider = resizeSlider(10, 100, 5, m_quality);
    m_qualitySlider->setObjectName("resizeQuality");
    connect(m_qualitySlider, &QSlider::valueChanged, this, [this](int v) {
        m_quality = v * 5;
        refresh(false);
    });
    quality->addWidget(m_qualitySlider);
    column->addWidget(m_qualityBox);

    m_progressBox = new QWidget;
    auto *progress = new QVBoxLayout(m_progressBox);
    progress->setContentsMargins(0, 6, 0, 0);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    progress->addWidget(m_progress);
    m_progressText = Kit::label(QString(), c.onSurfaceVariant, 12);
    m_progressText->setObjectName("resizeProgressText");
    m_progressText->setAlignment(Qt::AlignHCenter);
    progress->addWidget(m_progressText);
    column->addWidget(m_progressBox);

    m_runButton = Kit::filledButton(c.primary, "bolt", QString());
    m_runButton->setObjectName("resizeRun");
    m_runButton->setFixedHeight(48);
    connect(m_runButton, &QPushButton::clicked, this, &BatchImageResizeScreen::runBatchResize);
    column->addWidget(m_runButton);

    m_finishedBox = new QWidget;
    m_finishedBox->setObjectName("resizeFinished");
    m_finishedBox->setAttribute(Qt::WA_StyledBackground);
    m_finishedBox->setStyleSheet(QStringLiteral("#resizeFinished { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                     .arg(AppTheme::css(AppTheme::withOpacity(kResizeGreen, 0.15)),
                                          AppTheme::css(AppTheme::withOpacity(kResizeGreen, 0.40))));
    auto *finished = new QVBoxLayout(m_finishedBox);
    finished->setContentsMargins(12, 10, 12, 10);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel("check_circle", kResizeGreen, 18));
    head->addWidget(Kit::label(AppStrings::of("imgresize_finished"), kResizeGreen, 14, QFont::DemiBold), 1);
    finished->addLayout(head);
    m_summaryLabel = Kit::paragraph(QString(), c.onSurface, 13);
    m_summaryLabel->setObjectName("resizeSummary");
    m_summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    finished->addWidget(m_summaryLabel);
    m_openFolderButton = Kit::textButton(AppStrings::of("imgresize_open_folder"));
    m_openFolderButton->setObjectName("resizeOpenFolder");
    Kit::setButtonIcon(m_openFolderButton, "folder_open", kResizeGreen);
    connect(m_openFolderButton, &QPushButton::clicked, this, [this] {
        if (m_outputDir) openFolder(*m_outputDir);
    });
    finished->addWidget(m_openFolderButton, 0, Qt::AlignLeft);
    column->addWidget(m_finishedBox);
    column->addStretch(1);
    return scroll.area;
}

QWidget *BatchImageResizeScreen::buildTile(int index) {
    const auto &c = AppTheme::colors();
    const BatchItem &item = m_items.at(index);
    auto *tile = new QWidget;
    tile->setObjectName("resizeTile");
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setFixedSize(kTileWidth, kTileHeight);
    tile->setStyleSheet(QStringLiteral("#resizeTile { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);

    auto *picture = new QLabel;
    picture->setObjectName("tilePicture");
    picture->setFixedSize(kTileWidth - 2, 140);
    picture->setAlignment(Qt::AlignCenter);
    const auto thumb = m_thumbnails.constFind(item.path);
    if (thumb != m_thumbnails.constEnd() && !thumb->isNull()) {
        const QSize box = picture->size();
        QImage cover = thumb->scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        cover = cover.copy((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2, box.width(), box.height());
        picture->setPixmap(QPixmap::fromImage(cover));
    } else if (thumb != m_thumbnails.constEnd()) {
        picture->setPixmap(MaterialIcons::pixmap("broken_image", c.onSurfaceVariant, 36));
    }
    auto *overlay = new QGridLayout(picture);
    overlay->setContentsMargins(6, 6, 6, 6);
    auto *remove = Kit::iconButton("close", Qt::white, QStringLiteral("×"), 14);
    remove->setObjectName("tileRemove");
    remove->setFixedSize(22, 22);
    remove->setStyleSheet("QPushButton { background: rgba(0,0,0,0.6); border-radius: 11px; padding: 0; min-height: 0; }");
    connect(remove, &QPushButton::clicked, this, [this, index] {
        if (!m_processing) removeItem(index);
    });
    overlay->addWidget(remove, 0, 1, Qt::AlignRight | Qt::AlignTop);
    if (item.status != BatchStatus::waiting) {
        QString text, icon;
        QColor colour;
        switch (item.status) {
        case BatchStatus::processing: text = "Processing", icon = "autorenew", colour = kResizeBlue; break;
        case BatchStatus::done: text = "Done", icon = "check", colour = kResizeGreen; break;
        default: text = "Error", icon = "error", colour = c.error; break;
        }
        auto *badge = Kit::badge(text, Qt::white, 11, QFont::DemiBold, Kit::BadgeLook{.background = colour});
        badge->setObjectName("tileBadge");
        overlay->addWidget(badge, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    }
    overlay->setRowStretch(0, 1);
    column->addWidget(picture);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(8, 0, 8, 0);
    text->setSpacing(2);
    auto *name = new ElidedLabel(item.name);
    name->setObjectName("tileName");
    name->setFont(Kit::bodyFont(12, QFont::DemiBold));
    text->addWidget(name);
    QString size = QStringLiteral("reading…");
    if (item.width > 0) {
        size = QStringLiteral("%1×%2").arg(item.width).arg(item.height);
        if (item.newWidth > 0) size += QStringLiteral(" → %1×%2").arg(item.newWidth).arg(item.newHeight);
    }
    auto *sizeLabel = Kit::label(size, c.onSurfaceVariant, 11);
    sizeLabel->setObjectName("tileSize");
    text->addWidget(sizeLabel);
    if (item.error) {
        auto *error = new ElidedLabel(*item.error);
        error->setObjectName("tileError");
        error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
        text->addWidget(error);
    }
    column->addLayout(text);
    column->addStretch(1);
    return tile;
}

void BatchImageResizeScreen::pickFiles() {
    FilePicker::Options options;
    options.filter = QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.tif *.tiff)");
    FilePicker::openFiles(this, AppStrings::of("imgresize_pick_images"), options)
        .then(this, [this](const std::optional<QStringList> &paths) {
            if (!paths) return;
            for (const QString &path : *paths) {
                const bool known = std::any_of(m_items.cbegin(), m_items.cend(), [&](const BatchItem &i) { return i.path == path; });
                if (known) continue;
                BatchItem item;
                item.path = path;
                item.name = QFileInfo(path).fileName();
                m_items.append(item);
            }
            refresh();
            for (const BatchItem &item : std::as_const(m_items)) {
                if (item.width == 0) probeDimensions(item.path);
                if (!m_thumbnails.contains(item.path)) loadThumbnail(item.path);
            }
        })
        .onFailed(this, [](const AppException &) {});
}

void BatchImageResizeScreen::probeDimensions(const QString &path) {
    QtConcurrent::run([path] { return resizeProbe(path); }).then(this, [this, path](const std::optional<QSize> &size) {
        if (!size) return;
        for (BatchItem &item : m_items)
            if (item.path == path) {
                item.width = size->width();
                item.height = size->height();
            }
        refresh();
    });
}

void BatchImageResizeScreen::loadThumbnail(const QString &path) {
    m_thumbnails.insert(path, QImage()); // shown as a broken picture until (unless) it decodes
    QtConcurrent::run([path]() -> QImage {
        try {
            if (auto image = ImageCodec::decodeScaled(resizeReadFile(path), QSize(360, 280))) return *image;
        } catch (const AppException &) {
        }
        return {};
    }).then(this, [this, path](const QImage &image) {
        if (!m_thumbnails.contains(path)) return;
        m_thumbnails.insert(path, image);
        rebuildGrid();
    });
}

void BatchImageResizeScreen::applyPreset(SizePresetId id) {
    m_preset = id;
    const SizePreset &preset = sizePreset(id);
    if (preset.width && preset.height) {
        m_widthEdit->setText(QString::number(*preset.width));
        m_heightEdit->setText(QString::number(*preset.height));
        m_mode = ResizeMode::byPixels;
        m_keepAspect = false;
    }
    refresh();
}

void BatchImageResizeScreen::removeItem(int index) {
    // The list stays as it is while a run walks it.
    if (m_processing || index < 0 || index >= m_items.size()) return;
    m_thumbnails.remove(m_items.at(index).path);
    m_items.removeAt(index);
    refresh();
}

void BatchImageResizeScreen::clearAll() {
    if (m_processing) return;
    m_items.clear();
    m_thumbnails.clear();
    m_doneCount = 0;
    m_summary.reset();
    refresh();
}

void BatchImageResizeScreen::runBatchResize() {
    if (m_items.isEmpty() || m_processing) return;
    FilePicker::chooseFolder(this, AppStrings::of("imgresize_pick_output_folder"))
        .then(this, [this](const std::optional<QString> &folder) {
            if (!folder || m_items.isEmpty() || m_processing) return;
            m_outputDir = *folder;
            m_processing = true;
            m_doneCount = 0;
            m_summary.reset();
            for (BatchItem &item : m_items) {
                item.status = BatchStatus::waiting;
                item.error.reset();
            }
            auto run = std::make_shared<RunState>();
            run->width = fieldNumber(m_widthEdit->text());
            run->height = fieldNumber(m_heightEdit->text());
            run->outputDir = *folder;
            for (const BatchItem &item : std::as_const(m_items)) run->inputs.insert(resizeKeyPath(item.path));
            refresh();
            runItem(run, 0);
        })
        .onFailed(this, [](const AppException &) {});
}

void BatchImageResizeScreen::runItem(std::shared_ptr<RunState> run, int index) {
    if (index >= m_items.size()) {
        m_processing = false;
        const QString dir = run->outputDir;
        if (run->failed == 0)
            m_summary = QStringLiteral("%1 %2\n%3").arg(run->succeeded).arg(AppStrings::of("imgresize_files_resized"), dir);
        else
            m_summary = QStringLiteral("%1 %2, %3 %4 %5\n%6")
                            .arg(run->succeeded)
                            .arg(AppStrings::of("imgresize_success"))
                            .arg(run->failed)
                            .arg(AppStrings::of("imgresize_failed"), AppStrings::of("imgresize_saved_in"), dir);
        refresh();
        return;
    }
    BatchItem &item = m_items[index];
    item.status = BatchStatus::processing;
    refresh();
    const QString target = outputPath(run->outputDir, item.name, m_format);
    if (run->inputs.contains(resizeKeyPath(target))) {
        finishItem(run, index, std::nullopt, AppStrings::of("imgresize_would_overwrite"));
        return;
    }
    // Everything but the size fields is read again for each item.
    ResizeParams params;
    params.mode = m_mode;
    params.width = run->width;
    params.height = run->height;
    params.percent = m_percent;
    params.keepAspect = m_keepAspect;
    params.noUpscale = m_noUpscale;
    params.format = m_format;
    params.quality = m_quality;
    params.inputExt = nameExtension(item.name).toLower();
    const QString path = item.path;
    const Worker worker = m_worker;
    // Read, resize, encode and write in one pool task: a page closed meanwhile still gets this
    // item's file, and only the continuation on the page is dropped.
    QtConcurrent::run([path, target, params, worker]() mutable {
        ResizeOutcome outcome;
        try {
            params.bytes = resizeReadFile(path);
            outcome.result = worker(params);
            params.bytes.clear();
            if (outcome.result) resizeWriteFile(target, outcome.result->bytes);
        } catch (const std::exception &e) {
            outcome.result.reset();
            outcome.error = displayMessage(e);
            if (outcome.error.isEmpty()) outcome.error = QStringLiteral("Unknown failure");
        }
        if (outcome.result) outcome.result->bytes.clear();
        return outcome;
    }).then(this, [this, run, index](const ResizeOutcome &outcome) {
        finishItem(run, index, outcome.result, outcome.result ? QString() : (outcome.error.isEmpty() ? AppStrings::of("imgresize_cannot_decode") : outcome.error));
    });
}

void BatchImageResizeScreen::finishItem(std::shared_ptr<RunState> run, int index, const std::optional<ResizeResult> &result,
                                        const QString &error) {
    if (index < m_items.size()) {
        BatchItem &item = m_items[index];
        if (result) {
            item.status = BatchStatus::done;
            item.newWidth = result->width;
            item.newHeight = result->height;
            ++m_doneCount;
            ++run->succeeded;
        } else {
            item.status = BatchStatus::error;
            item.error = error;
            ++run->failed;
        }
    }
    // The next item starts on a later turn, so a long run never nests.
    QMetaObject::invokeMethod(this, [this, run, index] { runItem(run, index + 1); }, Qt::QueuedConnection);
}

void BatchImageResizeScreen::openFolder(const QString &path) {
    try {
        UrlLauncher::open(QUrl::fromLocalFile(path));
    } catch (const AppException &) {
    }
}

void BatchImageResizeScreen::rebuildGrid() {
    Kit::clearLayout(m_grid);
    for (int i = 0; i < m_items.size(); ++i) m_grid->addWidget(buildTile(i));
}

void BatchImageResizeScreen::refresh(bool tiles) {
    const auto &c = AppTheme::colors();
    m_clearButton->setVisible(!m_items.isEmpty());
    m_clearButton->setEnabled(!m_processing);
    m_addButton->setEnabled(!m_processing);
    m_body->setCurrentIndex(m_items.isEmpty() ? 0 : 1);

    QString header = QStringLiteral("%1 %2").arg(m_items.size()).arg(AppStrings::of("imgresize_images")).toHtmlEscaped();
    if (m_doneCount > 0)
        header += QStringLiteral(" <span style=\"color:%1\">· %2 %3</span>")
                      .arg(kResizeGreen.name())
                      .arg(m_doneCount)
                      .arg(AppStrings::of("imgresize_done_lower").toHtmlEscaped());
    m_gridHeader->setText(QStringLiteral("<span style=\"color:%1\">%2</span>").arg(c.onSurface.name(), header));
    if (tiles) rebuildGrid();

    const bool pixels = m_mode == ResizeMode::byPixels;
    m_byPixels->setChecked(pixels);
    m_byPercent->setChecked(!pixels);
    m_pixelBox->setVisible(pixels);
    m_percentBox->setVisible(!pixels);
    m_presetMenu->setCurrentIndex(int(m_preset));
    m_keepAspectSwitch->setChecked(m_keepAspect);
    m_noUpscaleSwitch->setChecked(m_noUpscale);
    m_percentCaption->setText(QStringLiteral("%1: %2%").arg(AppStrings::of("imgresize_scale")).arg(m_percent));
    m_percentSlider->setToolTip(QStringLiteral("%1%").arg(m_percent));
    m_formatMenu->setCurrentIndex(int(m_format));
    m_qualityBox->setVisible(m_format == OutputFormat::jpg);
    m_qualityCaption->setText(QStringLiteral("Quality: %1%").arg(m_quality));
    m_qualitySlider->setToolTip(QStringLiteral("%1%").arg(m_quality));

    m_progressBox->setVisible(m_processing);
    m_progress->setRange(0, qMax(1, int(m_items.size())));
    m_progress->setValue(m_doneCount);
    m_progressText->setText(QStringLiteral("%1/%2 %3").arg(m_doneCount).arg(m_items.size()).arg(AppStrings::of("imgresize_done_lower")));
    m_runButton->setVisible(!m_processing);
    m_runButton->setEnabled(!m_items.isEmpty());
    m_runButton->setText(QStringLiteral("Resize %1 %2").arg(m_items.size()).arg(AppStrings::of("imgresize_images_word")));
    m_finishedBox->setVisible(m_summary.has_value());
    m_summaryLabel->setText(m_summary.value_or(QString()));
    m_openFolderButton->setVisible(m_outputDir.has_value());
    placePanel();
}

void BatchImageResizeScreen::placePanel() {
    const bool side = width() >= kSideBySideWidth;
    m_contentLayout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panelLine->setVisible(!side);
    if (side) {
        m_panel->setFixedWidth(320);
        m_panel->setMinimumHeight(0);
        m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_panel->setMinimumWidth(0);
        m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_panel->setMaximumHeight(360);
    }
}

void BatchImageResizeScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePanel();
}

void BatchImageResizeScreen::restyle() {
    const auto &c = AppTheme::colors();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#batchImageResizeScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));
}

void BatchImageResizeScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        restyle();
        refresh();
    }
}
