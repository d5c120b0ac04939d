// The image editor's areas: the app bar or menu bar, the toolbar, the canvas's views, the
// properties panel and the status bar. Everything here reads EditorState and calls the
// screen's operations; refresh() rebuilds the readouts after every change.
#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/image_tools/image_canvas_views.h"
#include "presentation/screens/image_tools/image_tools_screen.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/table_tool_support.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWidgetAction>

using namespace image_editor;

namespace {

const QColor kEditorViolet(0x8B5CF6);
const QColor kEditorGreen(0x10B981);
const QColor kEditorRed(0xEF4444);
const QColor kEditorPink(0xEC4899);
const QColor kEditorSlate(0x64748B);
constexpr int kToolbarWidth = 48;
constexpr int kPanelWidth = 280;

QColor editorAlpha(QColor c, double opacity) {
    c.setAlphaF(opacity);
    return c;
}

QString editorRgba(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// Light grey areas behind the progress and error views; a darker tone in the dark look.
QColor editorCanvasBackground() { return AppTheme::isDark() ? AppTheme::colors().surfaceContainerLow : QColor(0xF1F5F9); }
QColor editorLine() { return AppTheme::isDark() ? AppTheme::colors().outlineVariant : QColor(0xE2E8F0); }

// A widget that runs `onClick` on a left click anywhere not taken by a child.
class EditorClickArea : public QWidget {
public:
    explicit EditorClickArea(std::function<void()> onClick) : m_onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// The empty state's breathing circle.
class EditorPulseCircle : public QWidget {
public:
    explicit EditorPulseCircle(const double *value) : m_value(value) {
        setFixedSize(100, 100);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double v = *m_value;
        p.setBrush(editorAlpha(kEditorViolet, 0.05 + 0.08 * v));
        p.setPen(QPen(editorAlpha(kEditorViolet, 0.2 + 0.3 * v), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        MaterialIcons::paint(p, QRectF(30, 30, 40, 40), QStringLiteral("add_photo_alternate"), kEditorViolet);
    }

private:
    const double *m_value;
};

// A result thumbnail: the picture scaled to cover the box and cut at its edges.
class EditorCoverThumb : public QWidget {
public:
    explicit EditorCoverThumb(QImage image) : m_image(std::move(image)) {
        setObjectName("imgResultThumb");
        setFixedHeight(80);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        p.fillRect(rect(), editorCanvasBackground());
        if (m_image.isNull()) return;
        const QSizeF cover = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), m_image);
    }

private:
    QImage m_image;
};

// One row of a drop-down menu: icon, label and the shortcut in small monospace; grey and inert
// when the entry has no action.
class EditorMenuRow : public QWidget {
public:
    EditorMenuRow(const MenuItem &item, QMenu *menu) : m_action(item.action), m_menu(menu) {
        setObjectName("imgMenuRow");
        setFixedHeight(32);
        setMinimumWidth(220);
        const auto &c = AppTheme::colors();
        const bool enabled = bool(item.action);
        const QColor text = enabled ? c.onSurface : editorAlpha(c.onSurfaceVariant, 0.45);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(10);
        if (!item.icon.isEmpty()) row->addWidget(Kit::iconLabel(item.icon, text, 16));
        auto *label = Kit::label(item.label, text, 13);
        label->setObjectName("imgMenuLabel");
        row->addWidget(label, 1);
        if (!item.shortcut.isEmpty()) {
            auto *keys = Kit::label(item.shortcut, enabled ? c.onSurfaceVariant : text, AppTheme::monospaceFont(8));
            keys->setObjectName("imgMenuShortcut");
            row->addWidget(keys);
        }
        setEnabled(enabled);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override {
        if (!m_action) return;
        auto action = m_action;
        m_menu->close();
        action();
    }
    void paintEvent(QPaintEvent *) override {
        if (!isEnabled() || !underMouse()) return;
        QPainter p(this);
        p.fillRect(rect(), editorAlpha(AppTheme::colors().onSurface, 0.06));
    }

private:
    std::function<void()> m_action;
    QMenu *m_menu;
};

QWidget *editorSeparator() {
    auto *line = new QWidget;
    line->setObjectName("imgStatusSep");
    line->setFixedSize(1, 12);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(editorLine().name()));
    return line;
}

QLabel *editorChip(const QString &text) {
    const auto &c = AppTheme::colors();
    auto *chip = Kit::badge(text, c.onSurfaceVariant, 11, QFont::Medium);
    chip->setObjectName("imgChip");
    return chip;
}

QLabel *editorSectionHeading(const QString &text) {
    auto *l = Kit::label(text, AppTheme::colors().onSurfaceVariant, 10, QFont::Bold);
    l->setObjectName("imgSectionHeading");
    return l;
}

} // namespace

void ImageToolsScreen::buildStaticParts() {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_topBar = new QWidget(this);
    m_topBar->setObjectName("imgTopBar");
    m_topBarLayout = new QVBoxLayout(m_topBar);
    m_topBarLayout->setContentsMargins(0, 0, 0, 0);
    m_topBarLayout->setSpacing(0);
    m_column->addWidget(m_topBar);

    auto *main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(buildToolbar());
    main->addWidget(Kit::divider(this, QColor(), Qt::Vertical));

    m_canvas = new QStackedWidget(this);
    m_canvas->setObjectName("imgCanvas");
    m_dropZone = buildDropZone();
    m_canvas->addWidget(m_dropZone);
    m_pictureView = new ImagePictureView;
    connect(m_pictureView, &ImagePictureView::interacted, this, [this](const QTransform &t) {
        m_state.transform = t;
        m_state.zoom = largestScale(t);
        rebuildTopBar();
        rebuildStatusBar();
    });
    m_canvas->addWidget(m_pictureView);
    m_fittedView = new ImageFittedView;
    connect(m_fittedView->area(), &ImageDrawingArea::dragStarted, this, &ImageToolsScreen::drawingDragStart);
    connect(m_fittedView->area(), &ImageDrawingArea::dragUpdated, this, &ImageToolsScreen::drawingDragUpdate);
    connect(m_fittedView->area(), &ImageDrawingArea::dragEnded, this, &ImageToolsScreen::drawingDragEnd);
    m_canvas->addWidget(m_fittedView);
    m_cropCanvas = buildCropCanvas();
    m_canvas->addWidget(m_cropCanvas);
    m_progressView = buildProgressView();
    m_canvas->addWidget(m_progressView);
    m_errorView = buildErrorView();
    m_canvas->addWidget(m_errorView);
    m_faviconView = new QWidget;
    m_faviconView->setObjectName("imgFaviconView");
    m_faviconLayout = new QVBoxLayout(m_faviconView);
    m_faviconLayout->setContentsMargins(0, 0, 0, 0);
    m_faviconLayout->setSpacing(0);
    m_canvas->addWidget(m_faviconView);
    main->addWidget(m_canvas, 1);

    m_panelLine = Kit::divider(this, QColor(0xE2E8F0), Qt::Vertical);
    main->addWidget(m_panelLine);
    m_panel = new QWidget(this);
    m_panel->setObjectName("imgPropertiesPanel");
    m_panel->setFixedWidth(kPanelWidth);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(16, 14, 16, 14);
    m_panelLayout->setSpacing(10);
    main->addWidget(m_panel);
    m_column->addLayout(main, 1);

    m_column->addWidget(Kit::divider(this));
    m_statusBar = new QWidget(this);
    m_statusBar->setObjectName("imgStatusBar");
    m_statusBar->setFixedHeight(24);
    m_statusBar->setAttribute(Qt::WA_StyledBackground);
    m_statusLayout = new QHBoxLayout(m_statusBar);
    m_statusLayout->setContentsMargins(12, 0, 12, 0);
    m_statusLayout->setSpacing(8);
    m_column->addWidget(m_statusBar);
}

// ---- app bar and menu bar ----

void ImageToolsScreen::rebuildTopBar() {
    const bool wide = width() >= kMenuBarWidth;
    m_topBar->setProperty("wide", wide);
    Kit::clearLayout(m_topBarLayout);
    m_topBarLayout->addWidget(wide ? buildMenuBar() : buildAppBar());
    m_topBarLayout->addWidget(Kit::divider());
}

QWidget *ImageToolsScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName("imgAppBar");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 12, 8);
    auto *back = Kit::iconButton("arrow_back", c.onSurface, AppStrings::of("img_back"), 20);
    back->setObjectName("imgBack");
    connect(back, &QPushButton::clicked, this, &ImageToolsScreen::leave);
    row->addWidget(back);
    row->addWidget(Kit::iconLabel("image", kEditorViolet, 20));
    row->addWidget(Kit::label(AppStrings::of("img_title"), c.onSurface, 15, QFont::Bold));
    row->addStretch(1);
    row->addWidget(Kit::badge("PRO", kEditorViolet, 10, QFont::Bold));
    return bar;
}

QPushButton *ImageToolsScreen::menuButton(const QString &title, Menu menu) {
    auto *button = new QPushButton(Kit::buttonText(title));
    button->setObjectName("imgMenu");
    button->setProperty("menu", int(menu));
    button->setToolTip(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:4px 10px;color:%1;font-size:13px;}"
                                         "QPushButton:hover{background:%2;border-radius:6px;}")
                              .arg(AppTheme::colors().onSurface.name(), editorRgba(editorAlpha(AppTheme::colors().onSurface, 0.06))));
    connect(button, &QPushButton::clicked, this, [this, button, menu] {
        auto *list = new QMenu(button);
        list->setObjectName("imgMenuList");
        list->setAttribute(Qt::WA_DeleteOnClose);
        for (const MenuItem &item : menuItems(menu)) {
            if (item.divider) {
                list->addSeparator();
                continue;
            }
            auto *entry = new QWidgetAction(list);
            entry->setDefaultWidget(new EditorMenuRow(item, list));
            entry->setEnabled(bool(item.action));
            list->addAction(entry);
        }
        list->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

QList<MenuItem> ImageToolsScreen::menuItems(Menu menu) {
    auto when = [](bool enabled, std::function<void()> action) { return enabled ? action : std::function<void()>(); };
    auto keys = [](QKeyCombination k) { return KeyHint::of(k); };
    auto toolEntries = [this](std::initializer_list<std::pair<Tool, const char *>> tools) {
        QList<MenuItem> items;
        for (const auto &[tool, key] : tools)
            items << MenuItem{toolIcon(tool), AppStrings::of(QString::fromLatin1(key)), {}, [this, tool = tool] { switchTool(tool); }};
        return items;
    };
    const bool picture = m_state.hasPicture();
    const bool result = m_state.result.has_value();
    switch (menu) {
    case Menu::file:
        return {
            {"folder_open", AppStrings::of("img_open_image"), keys(Qt::CTRL | Qt::Key_O), [this] { pickFile(); }},
            {"save_alt", AppStrings::of("img_save_result"), keys(Qt::CTRL | Qt::Key_S), when(result, [this] { saveResult(); })},
            {{}, {}, {}, {}, true},
            {"collections", AppStrings::of("img_batch_resize_menu"), {}, [this] { openBatchResize(); }},
            {"apps", AppStrings::of("img_generate_app_icon"), {}, [this] { openAppIcons(); }},
            {{}, {}, {}, {}, true},
            {"close", AppStrings::of("img_close_image"), {}, when(picture, [this] { closeImage(); })},
        };
    case Menu::edit:
        return {
            {"undo", AppStrings::of("img_undo"), keys(Qt::CTRL | Qt::Key_Z), when(m_state.canUndo(), [this] { undo(); })},
            {"redo", AppStrings::of("img_redo"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), when(m_state.canRedo(), [this] { redo(); })},
            {{}, {}, {}, {}, true},
            {"check_circle_outline", AppStrings::of("img_apply_result_to_source"), {},
             when(result, [this] { applyResultToSource(); })},
            {"layers_clear", AppStrings::of("img_flatten_drawing"), {}, when(m_state.hasDrawing(), [this] { flattenDrawing(); })},
            {"refresh", AppStrings::of("img_reset_all"), {}, when(result, [this] { resetAll(); })},
        };
    case Menu::adjust:
        return toolEntries({{Tool::brightness, "img_tool_brightness"},
                            {Tool::contrast, "img_tool_contrast"},
                            {Tool::saturation, "img_tool_saturation"},
                            {Tool::hue, "img_tool_hue"},
                            {Tool::exposure, "img_tool_exposure"},
                            {Tool::gamma, "img_tool_gamma"}});
    case Menu::filter:
        return toolEntries({{Tool::blur, "img_tool_blur"},
                            {Tool::sharpen, "img_tool_sharpen"},
                            {Tool::emboss, "img_tool_emboss"},
                            {Tool::edge, "img_tool_edge"},
                            {Tool::pixelate, "img_tool_pixelate"},
                            {Tool::vignette, "img_tool_vignette"},
                            {Tool::sepia, "img_tool_sepia"},
                            {Tool::invert, "img_tool_invert"},
                            {Tool::noise, "img_tool_noise"},
                            {Tool::sketch, "img_tool_sketch"}});
    case Menu::tools:
        // The six tools no other control chooses.
        return toolEntries({{Tool::flipV, "img_tool_flip_vertical"},
                            {Tool::removeBg, "img_tool_remove_bg"},
                            {Tool::text, "img_tool_text"},
                            {Tool::convert, "img_tool_convert"},
                            {Tool::compress, "img_tool_compress"},
                            {Tool::favicon, "img_tool_favicon"}});
    case Menu::view:
        return {
            {"fit_screen", AppStrings::of("img_fit_to_screen"), keys(Qt::CTRL | Qt::Key_0), [this] { zoomFit(); }},
            {"zoom_in", AppStrings::of("img_zoom_in"), keys(Qt::CTRL | Qt::Key_Equal), [this] { zoomIn(); }},
            {"zoom_out", AppStrings::of("img_zoom_out"), keys(Qt::CTRL | Qt::Key_Minus), [this] { zoomOut(); }},
        };
    }
    return {};
}

QWidget *ImageToolsScreen::buildMenuBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName("imgMenuBar");
    bar->setFixedHeight(36);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(2);
    row->addWidget(Kit::iconLabel("image", kEditorViolet, 18));
    row->addSpacing(4);
    row->addWidget(Kit::label(AppStrings::of("img_title"), c.onSurface, 13, QFont::Bold));
    row->addSpacing(12);
    row->addWidget(menuButton(AppStrings::of("img_menu_file"), Menu::file));
    row->addWidget(menuButton(AppStrings::of("img_menu_edit"), Menu::edit));
    row->addWidget(menuButton(AppStrings::of("img_menu_adjust"), Menu::adjust));
    row->addWidget(menuButton(AppStrings::of("img_menu_filter"), Menu::filter));
    row->addWidget(menuButton(AppStrings::of("img_menu_tools"), Menu::tools));
    row->addWidget(menuButton(AppStrings::of("img_menu_view"), Menu::view));
    row->addStretch(1);
    if (m_state.hasPicture()) {
        auto *out = Kit::iconButton("zoom_out", c.onSurfaceVariant, AppStrings::of("img_zoom_out"), 18);
        out->setObjectName("imgZoomOut");
        connect(out, &QPushButton::clicked, this, &ImageToolsScreen::zoomOut);
        row->addWidget(out);
        auto *zoom = Kit::label(zoomText(m_state.zoom), c.onSurface, AppTheme::monospaceFont(9));
        zoom->setObjectName("imgMenuZoom");
        row->addWidget(zoom);
        auto *in = Kit::iconButton("zoom_in", c.onSurfaceVariant, AppStrings::of("img_zoom_in"), 18);
        in->setObjectName("imgZoomIn");
        connect(in, &QPushButton::clicked, this, &ImageToolsScreen::zoomIn);
        row->addWidget(in);
        row->addSpacing(8);
    }
    row->addWidget(Kit::badge("PRO", kEditorViolet, 10, QFont::Bold));
    auto *close = Kit::iconButton("close", c.onSurfaceVariant, AppStrings::of("img_close"), 18);
    close->setObjectName("imgCloseScreen");
    connect(close, &QPushButton::clicked, this, &ImageToolsScreen::leave);
    row->addWidget(close);
    return bar;
}

// ---- toolbar ----

QPushButton *ImageToolsScreen::toolbarButton(const QString &icon, const QString &label, std::optional<Tool> tool,
                                             std::function<void()> action) {
    auto *button = new QPushButton;
    button->setObjectName("imgToolButton");
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("label", label);
    button->setProperty("iconName", icon);
    if (tool) button->setProperty("tool", int(*tool));
    connect(button, &QPushButton::clicked, this, std::move(action));
    // The tooltip shows above the button after 300 ms of hovering.
    auto *hover = new QTimer(button);
    hover->setSingleShot(true);
    hover->setInterval(300);
    connect(hover, &QTimer::timeout, button, [button] {
        if (button->underMouse())
            QToolTip::showText(button->mapToGlobal(QPoint(button->width() / 2, -28)), button->property("label").toString(), button);
    });
    button->setProperty("hoverTimer", QVariant::fromValue(static_cast<QObject *>(hover)));
    button->installEventFilter(this);
    return button;
}

QWidget *ImageToolsScreen::buildToolbar() {
    auto scroll = Kit::scrollPage(this, "imgToolbarScroll");
    scroll.area->setFixedWidth(kToolbarWidth);
    scroll.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A short window scrolls the column by wheel; a bar would take most of its 48 pixels.
    scroll.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_toolbar = scroll.page;
    m_toolbar->setObjectName("imgToolbar");
    auto *column = new QVBoxLayout(m_toolbar);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    auto add = [column](QWidget *w) { column->addWidget(w, 0, Qt::AlignHCenter); };
    auto heading = [&](const char *key) {
        column->addSpacing(4);
        column->addWidget(Kit::divider());
        auto *l = Kit::label(AppStrings::of(QString::fromLatin1(key)), AppTheme::colors().onSurfaceVariant, 5, QFont::Bold);
        l->setObjectName("imgToolbarHeading");
        l->setAlignment(Qt::AlignHCenter);
        column->addWidget(l);
    };
    auto tool = [&](Tool t, const char *key) {
        auto *b = toolbarButton(toolIcon(t), AppStrings::of(QString::fromLatin1(key)), t, [this, t] { switchTool(t); });
        m_toolButtons << qMakePair(t, b);
        add(b);
    };
    m_openButton = toolbarButton("folder_open", AppStrings::of("img_open"), std::nullopt, [this] { pickFile(); });
    m_openButton->setObjectName("imgToolbarOpen");
    add(m_openButton);
    heading("img_section_adjust");
    tool(Tool::brightness, "img_tool_brightness");
    tool(Tool::contrast, "img_tool_contrast");
    tool(Tool::saturation, "img_tool_saturation");
    tool(Tool::hue, "img_tool_hue");
    tool(Tool::exposure, "img_tool_exposure");
    heading("img_section_filter");
    tool(Tool::blur, "img_tool_blur");
    tool(Tool::sharpen, "img_tool_sharpen");
    tool(Tool::emboss, "img_effects");
    heading("img_section_draw");
    tool(Tool::brush, "img_tool_brush");
    tool(Tool::eraser, "img_tool_eraser");
    tool(Tool::shapes, "img_tool_shapes");
    tool(Tool::text, "img_tool_text");
    tool(Tool::eyedropper, "img_tool_eyedropper");
    heading("img_section_transform");
    tool(Tool::crop, "img_tool_crop");
    tool(Tool::resize, "img_tool_resize");
    tool(Tool::rotate, "img_tool_rotate");
    tool(Tool::flipH, "img_tool_flip_h");
    tool(Tool::flipV, "img_tool_flip_vertical");
    heading("img_section_output");
    tool(Tool::removeBg, "img_tool_remove_bg");
    tool(Tool::convert, "img_tool_convert");
    tool(Tool::compress, "img_tool_compress");
    tool(Tool::favicon, "img_tool_favicon");
    column->addStretch(1);
    m_processButton = toolbarButton("play_arrow", AppStrings::of("img_process"), std::nullopt, [this] {
        if (m_state.canProcess()) process();
    });
    m_processButton->setObjectName("imgToolbarProcess");
    add(m_processButton);
    return scroll.area;
}

bool ImageToolsScreen::eventFilter(QObject *watched, QEvent *event) {
    if (auto *button = qobject_cast<QPushButton *>(watched); button && button->objectName().startsWith("imgTool")) {
        auto *hover = qobject_cast<QTimer *>(button->property("hoverTimer").value<QObject *>());
        if (event->type() == QEvent::Enter && hover) hover->start();
        if (event->type() == QEvent::Leave && hover) {
            hover->stop();
            QToolTip::hideText();
        }
        if (event->type() == QEvent::ToolTip) return true; // ours comes after 300 ms instead
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
void editorStyleToolButton(QPushButton *button, const QColor &color, double strength) {
    const auto &c = AppTheme::colors();
    const QColor icon = strength > 0 ? color : c.onSurfaceVariant;
    Kit::setButtonIcon(button, button->property("iconName").toString(), icon, 18);
    button->setStyleSheet(QStringLiteral("QPushButton{border-radius:8px;border:1px solid %1;background:%2;}"
                                         "QPushButton:hover{background:%3;}")
                              .arg(editorRgba(editorAlpha(color, 0.40 * strength)), editorRgba(editorAlpha(color, 0.12 * strength)),
                                   editorRgba(editorAlpha(strength > 0 ? color : c.onSurface, strength > 0 ? 0.16 : 0.06))));
}
} // namespace

void ImageToolsScreen::refreshToolbar() {
    const Tool current = m_state.currentTool;
    for (const auto &[tool, button] : std::as_const(m_toolButtons)) {
        const QColor color = toolColor(tool);
        if (tool != current) {
            editorStyleToolButton(button, color, 0);
            button->setProperty("highlighted", false);
            continue;
        }
        button->setProperty("highlighted", true);
        if (m_highlighted == current && button->property("shownOn").toBool()) {
            editorStyleToolButton(button, color, 1);
            continue;
        }
        // The highlight fades in over 100 ms.
        button->setProperty("shownOn", true);
        auto *fade = new QVariantAnimation(button);
        fade->setDuration(100);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QVariantAnimation::valueChanged, button,
                [button, color](const QVariant &v) { editorStyleToolButton(button, color, v.toDouble()); });
        editorStyleToolButton(button, color, 0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    for (const auto &[tool, button] : std::as_const(m_toolButtons))
        if (tool != current) button->setProperty("shownOn", false);
    m_highlighted = current;
    editorStyleToolButton(m_openButton, kEditorViolet, 0);
    editorStyleToolButton(m_processButton, kEditorGreen, 0);
    Kit::setButtonIcon(m_processButton, "play_arrow", kEditorGreen, 18);
    m_processButton->setVisible(m_state.canProcess());
}

// ---- canvas ----

QWidget *ImageToolsScreen::buildDropZone() {
    const auto &c = AppTheme::colors();
    auto *zone = new EditorClickArea([this] { pickFile(); });
    zone->setObjectName("imgDropZone");
    auto *column = new QVBoxLayout(zone);
    column->addStretch(1);
    auto centred = [column](QWidget *w) { column->addWidget(w, 0, Qt::AlignHCenter); };
    m_pulseCircle = new EditorPulseCircle(&m_pulseValue);
    centred(m_pulseCircle);
    column->addSpacing(14);
    auto *open = Kit::label(AppStrings::of("img_click_to_open"), c.onSurface, 15, QFont::DemiBold);
    open->setAttribute(Qt::WA_TransparentForMouseEvents);
    centred(open);
    auto *formats = Kit::label("JPG · PNG · WEBP · BMP · GIF · TIFF", kEditorSlate, AppTheme::monospaceFont(8));
    formats->setObjectName("imgFormatsLine");
    formats->setAttribute(Qt::WA_TransparentForMouseEvents);
    centred(formats);
    column->addSpacing(14);
    auto *batch = Kit::outlinedButton(kEditorViolet, "collections", AppStrings::of("img_batch_resize_multi"));
    batch->setObjectName("imgBatchResize");
    connect(batch, &QPushButton::clicked, this, &ImageToolsScreen::openBatchResize);
    centred(batch);
    column->addSpacing(16);
    auto *chips = new QWidget;
    chips->setObjectName("imgFeatureChips");
    chips->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Wide enough for the seven chips on one line: the flow's height follows its one-row hint.
    chips->setMaximumWidth(640);
    auto *flow = new FlowLayout(chips, 8);
    const std::pair<const char *, const char *> features[] = {
        {"tune", "img_menu_adjust"},  {"auto_awesome", "img_menu_filter"}, {"brush", "img_draw"},
        {"crop", "img_tool_crop"},    {"photo_size_select_large", "img_tool_resize"},
        {"auto_fix_high", "img_tool_remove_bg"}, {"web", "img_tool_favicon"}};
    for (const auto &[icon, key] : features) {
        auto *chip = new QWidget;
        chip->setObjectName("imgFeatureChip");
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#imgFeatureChip{border:1px solid %1;border-radius:12px;}").arg(editorLine().name()));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 3, 10, 3);
        row->setSpacing(4);
        row->addWidget(Kit::iconLabel(QString::fromLatin1(icon), kEditorViolet, 14));
        row->addWidget(Kit::label(AppStrings::of(QString::fromLatin1(key)), c.onSurfaceVariant, 11));
        flow->addWidget(chip);
    }
    centred(chips);
    column->addStretch(1);
    return zone;
}

QWidget *ImageToolsScreen::buildProgressView() {
    auto *view = new QWidget;
    view->setObjectName("imgProgressView");
    view->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    m_progressSpinner = new BusySpinner(48, kEditorViolet);
    m_progressSpinner->setStrokeWidth(2.5);
    column->addWidget(m_progressSpinner, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_progressText = Kit::label(QString(), kEditorSlate, 13);
    m_progressText->setObjectName("imgProgressText");
    column->addWidget(m_progressText, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget *ImageToolsScreen::buildErrorView() {
    auto *view = new QWidget;
    view->setObjectName("imgErrorView");
    view->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(Kit::iconLabel("error_outline", kEditorRed, 40), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    m_errorText = Kit::paragraph(QString(), kEditorRed, 13);
    m_errorText->setObjectName("imgErrorText");
    m_errorText->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_errorText, 0, Qt::AlignHCenter);
    auto *close = Kit::textButton(AppStrings::of("img_close"));
    close->setObjectName("imgErrorClose");
    connect(close, &QPushButton::clicked, this, [this] {
        m_state.error.reset();
        refresh();
    });
    column->addWidget(close, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

void ImageToolsScreen::refreshCanvas() {
    const QString background = QStringLiteral("background:%1;").arg(editorCanvasBackground().name());
    m_progressView->setStyleSheet(background);
    m_errorView->setStyleSheet(background);
    const EditorState &s = m_state;
    // The displayed picture: the result while there is one, else the source.
    QByteArray bytes;
    QSize size;
    if (s.result) {
        bytes = s.result->bytes;
        size = QSize(s.result->width, s.result->height);
    } else if (s.hasPicture()) {
        bytes = *s.sourceBytes;
        size = s.sourceImage->size();
    }
    if (!s.hasPicture()) {
        m_canvas->setCurrentWidget(m_dropZone);
        return;
    }
    const bool drawing = isDrawingTool(s.currentTool);
    // The crop canvas stays on screen during a run, its apply button disabled.
    if (s.currentTool == Tool::crop) {
        refreshCropCanvas();
        m_canvas->setCurrentWidget(m_cropCanvas);
        return;
    }
    if (s.processing) {
        m_progressSpinner->setColor(toolColor(s.currentTool));
        m_progressText->setText(s.processingMessage);
        m_canvas->setCurrentWidget(m_progressView);
        return;
    }
    if (s.error) {
        m_errorText->setText(*s.error);
        m_canvas->setCurrentWidget(m_errorView);
        return;
    }
    if (s.currentTool == Tool::favicon && !s.favicons.isEmpty()) {
        Kit::clearLayout(m_faviconLayout);
        m_faviconLayout->addWidget(buildFaviconGrid());
        m_canvas->setCurrentWidget(m_faviconView);
        return;
    }
    const QImage *decoded = s.result ? nullptr : &*s.sourceImage;
    if (drawing) {
        m_fittedView->setPicture(bytes, size, decoded);
        m_fittedView->placeArea();
        refreshDrawingArea();
        m_canvas->setCurrentWidget(m_fittedView);
        return;
    }
    m_pictureView->setPicture(bytes, size, decoded);
    m_pictureView->setTransform(s.transform);
    m_pictureView->setDrawing(s.strokes, s.shapes);
    m_canvas->setCurrentWidget(m_pictureView);
}

// ---- properties panel ----

QWidget *ImageToolsScreen::buildHistoryPanel() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName("imgHistory");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(editorSectionHeading(AppStrings::of("img_history")));
    row->addStretch(1);
    auto *position = Kit::label(historyPosition(m_state), c.onSurfaceVariant, AppTheme::monospaceFont(9));
    position->setObjectName("imgHistoryPosition");
    row->addWidget(position);
    auto *undoButton = Kit::iconButton("undo", c.onSurface, AppStrings::of("img_undo"), 16);
    undoButton->setObjectName("imgHistoryUndo");
    undoButton->setEnabled(m_state.canUndo());
    connect(undoButton, &QPushButton::clicked, this, &ImageToolsScreen::undo);
    row->addWidget(undoButton);
    auto *redoButton = Kit::iconButton("redo", c.onSurface, AppStrings::of("img_redo"), 16);
    redoButton->setObjectName("imgHistoryRedo");
    redoButton->setEnabled(m_state.canRedo());
    connect(redoButton, &QPushButton::clicked, this, &ImageToolsScreen::redo);
    row->addWidget(redoButton);
    return box;
}

QWidget *ImageToolsScreen::buildResultPreview() {
    const ImageResult &r = *m_state.result;
    auto *box = new QWidget;
    box->setObjectName("imgResult");
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(editorSectionHeading(AppStrings::of("img_result")));
    // The thumbnail decodes once per result, in a worker, and the panel follows when it is in.
    if (!r.bytes.isSharedWith(m_thumbOf)) {
        m_thumbOf = r.bytes;
        m_thumb = QImage();
        const QByteArray of = r.bytes;
        table_tools::onSettled(
            this, decode(of),
            [this, of](const std::optional<QImage> &image) {
                if (!image || !of.isSharedWith(m_thumbOf)) return;
                m_thumb = image->scaledToHeight(160, Qt::SmoothTransformation);
                if (m_state.result) rebuildPanel();
            },
            [](const QString &) {});
    }
    column->addWidget(new EditorCoverThumb(m_thumb));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(editorChip(QStringLiteral("%1×%2").arg(r.width).arg(r.height)));
    chips->addWidget(editorChip(r.format));
    chips->addWidget(editorChip(r.sizeLabel()));
    chips->addStretch(1);
    column->addLayout(chips);
    if (m_state.sourceBytes)
        if (auto saving = savingPercent(m_state.sourceBytes->size(), r.bytes.size())) {
            auto *line = Kit::label(QStringLiteral("↓ %1% ").arg(*saving) + AppStrings::of("img_smaller"), kEditorGreen, 12,
                                    QFont::DemiBold);
            line->setObjectName("imgSaving");
            column->addWidget(line);
        }
    return box;
}

void ImageToolsScreen::rebuildPanel() {
    const auto &c = AppTheme::colors();
    const bool open = m_state.hasPicture();
    m_panel->setVisible(open);
    m_panelLine->setVisible(open);
    Kit::clearLayout(m_panelLayout);
    if (!open) return;
    m_panel->setStyleSheet(QStringLiteral("#imgPropertiesPanel{background:%1;}").arg(c.surface.name()));
    const Tool tool = m_state.currentTool;
    const QColor color = toolColor(tool);

    // Picture facts.
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(Kit::iconLabel("photo", c.onSurfaceVariant, 16));
    auto *name = new ElidedLabel(m_state.fileName);
    name->setObjectName("imgFileName");
    Kit::applyStyle(name, c.onSurface, 13, QFont::DemiBold);
    nameRow->addWidget(name, 1);
    m_panelLayout->addLayout(nameRow);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(6);
    facts->addWidget(editorChip(QStringLiteral("%1×%2").arg(m_state.sourceImage->width()).arg(m_state.sourceImage->height())));
    facts->addWidget(editorChip(m_state.formatLabel));
    auto *kb = editorChip(QString::number(roundedKB(m_state.sourceBytes->size())) + QStringLiteral(" KB"));
    kb->setObjectName("imgPanelKB");
    facts->addWidget(kb);
    facts->addStretch(1);
    m_panelLayout->addLayout(facts);
    m_panelLayout->addWidget(Kit::divider(nullptr, editorLine()));

    // The tool.
    auto *toolRow = new QHBoxLayout;
    toolRow->setSpacing(8);
    toolRow->addWidget(Kit::iconTile(toolIcon(tool), color, 16, 28, 7, nullptr, editorAlpha(color, 0.10)));
    auto *label = Kit::label(toolLabel(tool), c.onSurface, 14, QFont::Bold);
    label->setObjectName("imgPanelToolLabel");
    toolRow->addWidget(label, 1);
    m_panelLayout->addLayout(toolRow);
    m_panelLayout->addSpacing(4);
    m_panelLayout->addWidget(buildToolSettings());
    m_panelLayout->addWidget(Kit::divider(nullptr, editorLine()));

    if (!m_state.history.isEmpty()) m_panelLayout->addWidget(buildHistoryPanel());
    if (m_state.result) m_panelLayout->addWidget(buildResultPreview());
    m_panelLayout->addStretch(1);

    // Actions.
    if (isDrawingTool(tool)) {
        if (m_state.hasDrawing()) {
            auto *flatten = Kit::outlinedButton(color, "layers", AppStrings::of("img_flatten_drawing"));
            flatten->setObjectName("imgFlatten");
            connect(flatten, &QPushButton::clicked, this, &ImageToolsScreen::flattenDrawing);
            m_panelLayout->addWidget(flatten);
        }
    } else {
        const bool running = m_state.processing;
        auto *run = Kit::filledButton(color, running ? QString() : toolIcon(tool),
                                      AppStrings::of(running ? "img_processing" : "img_process"));
        run->setObjectName("imgPanelProcess");
        run->setEnabled(m_state.sourceBytes && !running);
        if (!run->isEnabled())
            run->setStyleSheet(run->styleSheet() + QStringLiteral("QPushButton:disabled{background:%1;color:white;}")
                                                       .arg(editorRgba(editorAlpha(color, 0.30))));
        if (running) {
            auto *spin = new BusySpinner(14, Qt::white, run);
            spin->move(12, 0);
            run->setProperty("spinner", true);
            QTimer::singleShot(0, spin, [spin, run] { spin->move(12, (run->height() - 14) / 2); });
        }
        connect(run, &QPushButton::clicked, this, [this] {
            if (m_state.canProcess()) process();
        });
        m_panelLayout->addWidget(run);
    }
    if (m_state.result) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *apply = Kit::outlinedButton(kEditorGreen, "check", AppStrings::of("img_apply"));
        apply->setObjectName("imgPanelApply");
        connect(apply, &QPushButton::clicked, this, &ImageToolsScreen::applyResultToSource);
        auto *save = Kit::outlinedButton(kEditorViolet, "save", AppStrings::of("img_save"));
        save->setObjectName("imgPanelSave");
        connect(save, &QPushButton::clicked, this, &ImageToolsScreen::saveResult);
        row->addWidget(apply, 1);
        row->addWidget(save, 1);
        m_panelLayout->addLayout(row);
    }
}

// ---- status bar ----

void ImageToolsScreen::rebuildStatusBar() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_statusLayout);
    m_statusBar->setStyleSheet(QStringLiteral("#imgStatusBar{background:%1;}").arg(c.surfaceContainerLow.name()));
    auto text = [&](const QString &t, const char *name, const QColor &color) {
        auto *l = Kit::label(t, color, AppTheme::monospaceFont(8));
        l->setObjectName(name);
        m_statusLayout->addWidget(l);
    };
    const bool open = m_state.hasPicture();
    text(zoomText(m_state.zoom), "imgStatusZoom", c.onSurfaceVariant);
    m_statusLayout->addWidget(editorSeparator());
    if (open)
        text(QStringLiteral("%1 × %2 px").arg(m_state.sourceImage->width()).arg(m_state.sourceImage->height()), "imgStatusSize",
             c.onSurfaceVariant);
    m_statusLayout->addWidget(editorSeparator());
    if (!m_state.formatLabel.isEmpty()) text(m_state.formatLabel, "imgStatusFormat", c.onSurfaceVariant);
    m_statusLayout->addWidget(editorSeparator());
    if (open)
        text(QString::number(roundedKB(m_state.sourceBytes->size())) + QStringLiteral(" KB"), "imgStatusKB", c.onSurfaceVariant);
    if (m_state.hasDrawing()) {
        m_statusLayout->addWidget(editorSeparator());
        text(QStringLiteral("%1 strokes · %2 shapes").arg(m_state.strokes.size()).arg(m_state.shapes.size()), "imgStatusDrawing",
             kEditorPink);
    }
    m_statusLayout->addStretch(1);
    if (open) {
        auto *badge = Kit::badge(toolLabel(m_state.currentTool), toolColor(m_state.currentTool), 10, QFont::DemiBold);
        badge->setObjectName("imgStatusTool");
        m_statusLayout->addWidget(badge);
    }
}
