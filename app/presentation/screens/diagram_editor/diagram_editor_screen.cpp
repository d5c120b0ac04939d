#include "presentation/screens/diagram_editor/diagram_editor_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QWidgetAction>
#include <QtConcurrent/QtConcurrentRun>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "presentation/screens/diagram_editor/diagram_canvas.h"
#include "presentation/screens/diagram_editor/diagram_inspector.h"
#include "presentation/screens/diagram_editor/diagram_label_dialog.h"
#include "presentation/screens/diagram_editor/diagram_shape_palette.h"
#include "presentation/screens/diagram_editor/diagram_style_bars.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

constexpr int kBottomBarHeight = 40;
constexpr QRgb kSnackError = 0xFFD32F2F;
constexpr QRgb kSnackInfo = 0xFF6366F1;

QToolButton *diagMenuButton(const QString &tooltip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolTip(tooltip);
    b->setText(tooltip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// One entry of the canvas's context menu: the label at the left, the key hint at the right.
class DiagramMenuRow : public QWidget {
public:
    DiagramMenuRow(const diagram::MenuEntry &entry, std::function<void()> chosen, QWidget *parent)
        : QWidget(parent), m_chosen(std::move(chosen)) {
        const auto &c = AppTheme::colors();
        setObjectName(QStringLiteral("diagramMenuEntry"));
        setProperty("value", entry.value);
        setAttribute(Qt::WA_StyledBackground, true);
        setAttribute(Qt::WA_Hover, true);
        setFixedHeight(30);
        setMinimumWidth(200);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("#diagramMenuEntry { background: transparent; border-radius: 6px; }"
                                     "#diagramMenuEntry:hover { background: %1; }")
                          .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08))));
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(12, 0, 12, 0);
        QFont ui = QApplication::font();
        ui.setPointSizeF(13);
        QLabel *label = Kit::label(entry.label, entry.danger ? c.error : c.onSurface, ui, this);
        label->setObjectName(QStringLiteral("diagramMenuLabel"));
        h->addWidget(label, 1);
        if (!entry.hint.isEmpty()) {
            QFont small = QApplication::font();
            small.setPointSizeF(11);
            QLabel *hint = Kit::label(entry.hint, AppTheme::withOpacity(c.onSurfaceVariant, 0.5), small, this);
            hint->setObjectName(QStringLiteral("diagramMenuHint"));
            h->addWidget(hint);
        }
    }
    void choose() {
        if (m_chosen) m_chosen();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
    }

private:
    std::function<void()> m_chosen;
};

QString diagImageFilter() {
    QStringList patterns;
    const QMimeDatabase db;
    for (const QByteArray &name : QImageReader::supportedMimeTypes())
        for (const QString &glob : db.mimeTypeForName(QString::fromLatin1(name)).globPatterns())
            if (!patterns.contains(glob)) patterns.append(glob);
    return tr_("diag_pick_image") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

} // namespace

// ---- body ----

bool DiagramEditorBody::forward(QKeyEvent *event, bool down) {
    if (!onKey) return false;
    const bool searchFocused = searchField && searchField->hasFocus();
    return onKey(diagram::KeyPress{event->key(), event->modifiers(), down, event->isAutoRepeat(), searchFocused});
}

void DiagramEditorBody::keyPressEvent(QKeyEvent *event) {
    if (!forward(event, true)) event->ignore();
}

void DiagramEditorBody::keyReleaseEvent(QKeyEvent *event) {
    if (!forward(event, false)) event->ignore();
}

// ---- tables ----

const QList<DiagramEditorScreen::MenuItem> &DiagramEditorScreen::templateItems() {
    static const QList<MenuItem> items = {
        {"monolith", "diag_tpl_monolith"}, {"threeTier", "diag_tpl_three_tier"},
        {"microservices", "diag_tpl_microservices"}, {"k8s", "diag_tpl_k8s"},
        {"aws", "diag_tpl_aws"}, {"gcp", "diag_tpl_gcp"},
        {"erd", "diag_tpl_erd"},
    };
    return items;
}

const QList<DiagramEditorScreen::MenuItem> &DiagramEditorScreen::exchangeItems() {
    static const QList<MenuItem> items = {
        {"importmermaid", "diag_x_import_mermaid"}, {"importdrawio", "diag_x_import_drawio"},
        {"openfile", "diag_x_open_file"},           {"import", "diag_x_import_json"},
        {"mermaid", "diag_x_export_mermaid"},       {"drawio", "diag_x_export_drawio"},
        {"svg", "diag_x_export_svg"},               {"pdf", "diag_x_export_pdf"},
        {"png", "diag_x_export_png"},               {"savefile", "diag_x_save_file"},
        {"json", "diag_x_export_json"},
    };
    return items;
}

const QList<std::pair<const char *, const char *>> &DiagramEditorScreen::shortcutRows() {
    static const QList<std::pair<const char *, const char *>> rows = {
        {"diag_sc_keys_01", "diag_sc_desc_01"}, {"diag_sc_keys_02", "diag_sc_desc_02"}, {"diag_sc_keys_03", "diag_sc_desc_03"},
        {"diag_sc_keys_04", "diag_sc_desc_04"}, {"diag_sc_keys_05", "diag_sc_desc_05"}, {"diag_sc_keys_06", "diag_sc_desc_06"},
        {"diag_sc_keys_07", "diag_sc_desc_07"}, {"diag_sc_keys_08", "diag_sc_desc_08"}, {"diag_sc_keys_09", "diag_sc_desc_09"},
        {"diag_sc_keys_10", "diag_sc_desc_10"}, {"diag_sc_keys_11", "diag_sc_desc_11"}, {"diag_sc_keys_12", "diag_sc_desc_12"},
        {"diag_sc_keys_13", "diag_sc_desc_13"}, {"diag_sc_keys_14", "diag_sc_desc_14"}, {"diag_sc_keys_15", "diag_sc_desc_15"},
        {"diag_sc_keys_16", "diag_sc_desc_16"}, {"diag_sc_keys_17", "diag_sc_desc_17"}, {"diag_sc_keys_18", "diag_sc_desc_18"},
        {"diag_sc_keys_19", "diag_sc_desc_19"},
    };
    return rows;
}

// ---- the screen ----

DiagramEditorScreen::DiagramEditorScreen(QWidget *parent, std::unique_ptr<DiagramEditorPlatform> platform)
    : QWidget(parent), m_state(std::make_unique<DiagramEditorScreenState>(std::move(platform))),
      m_in(std::make_unique<DiagramEditorInteraction>(*m_state)) {
    setObjectName(QStringLiteral("diagramEditorScreen"));
    m_shownDark = AppTheme::isDark();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    root->addWidget(Kit::divider(this));

    m_body = new DiagramEditorBody(this);
    m_body->setObjectName(QStringLiteral("diagramEditorBody"));
    m_body->setFocusPolicy(Qt::StrongFocus);
    m_body->onKey = [this](const diagram::KeyPress &k) { return m_in->_onKey(k); };
    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The shape palette goes first and the inspector (at 760 logical pixels and wider) last:
    // "Diagram editor tools".
    auto *column = new QVBoxLayout;
    m_column = column;
    column->setSpacing(0);
    m_canvas = new DiagramCanvas(*m_in, m_body);
    m_canvas->setFocusProxy(m_body);
    // The context menu and the label dialogs: "Diagram editor tools".
    column->addWidget(m_canvas, 1);
    m_bottom = _bottomBar();
    column->addWidget(m_bottom);
    m_cmd = std::make_unique<DiagramCommands>(*m_state);
    m_palette = new DiagramShapePalette(*m_cmd, m_body);
    m_body->searchField = m_palette->searchField();
    row->addWidget(m_palette);
    row->addLayout(column, 1);
    m_inspector = new DiagramInspector(*m_cmd, m_body);
    row->addWidget(m_inspector);
    m_bars = new DiagramStyleBars(*m_cmd, m_canvas);
    wireTools();
    root->addWidget(m_body, 1);
    setFocusProxy(m_body);

    // Copy, cut, paste, duplicate, select all, the labels and the palette drop: "Diagram
    // editor tools"; Save without renaming: "Diagram files and exchange".
    m_in->hooks.save = [this] {
        if (saveChosen) saveChosen();
    };
    m_files = std::make_unique<DiagramFiles>(*m_state, DiagramFileDialogs::widgets(this), this);
    newChosen = [this] { m_files->_newDiagram(); };
    openChosen = [this] { m_files->_openDiagram(); };
    saveChosen = [this] { m_files->_saveAs(); };
    exchangeChosen = [this](const QString &value) { m_files->run(value); };

    connect(m_state.get(), &DiagramEditorScreenState::changed, this, &DiagramEditorScreen::refresh);
    connect(m_state.get(), &DiagramEditorScreenState::snack, this, [this](const QString &text, bool error) {
        if (m_state->isShown())
            FloatingMessage::show(this, text, 4000, QColor::fromRgba(error ? kSnackError : kSnackInfo));
    });
    m_loaded = m_state->initState();
    m_loaded.then(this, [this] { refresh(); });
    refresh();
}

DiagramEditorScreen::~DiagramEditorScreen() { dispose(); }

void DiagramEditorScreen::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_files->close();
    m_state->dispose();
    m_state->setShown(false);
    m_body->searchField.clear();
    m_body->clearFocus();
}

QWidget *DiagramEditorScreen::buildAppBar() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("diagramAppBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 6, 8, 6);
    h->setSpacing(6);
    h->addWidget(Kit::label(tr_("diag_title"), c.onSurface, Kit::pt(16), QFont::DemiBold, bar));
    m_name = new ElidedLabel(QString(), bar);
    m_name->setObjectName(QStringLiteral("diagramName"));
    Kit::applyStyle(m_name, c.onSurfaceVariant, Kit::pt(13));
    h->addWidget(m_name, 1);

    const auto action = [&](const char *key, const QString &icon, std::function<void()> *hook) {
        auto *b = Kit::iconButton(icon, c.onSurfaceVariant, tr_(key), 20, bar);
        b->setObjectName(QString::fromLatin1(key));
        connect(b, &QPushButton::clicked, this, [hook] {
            if (*hook) (*hook)();
        });
        h->addWidget(b);
    };
    // New, Open and Save: "Diagram files and exchange".
    action("diag_new", QStringLiteral("note_add"), &newChosen);
    action("diag_open", QStringLiteral("folder_open"), &openChosen);
    action("diag_save", QStringLiteral("save"), &saveChosen);
    auto *keys = Kit::iconButton(QStringLiteral("keyboard"), c.onSurfaceVariant, tr_("diag_shortcuts"), 20, bar);
    keys->setObjectName(QStringLiteral("diagramShortcutsButton"));
    connect(keys, &QPushButton::clicked, this, &DiagramEditorScreen::_showShortcuts);
    h->addWidget(keys);

    auto *templates = diagMenuButton(tr_("diag_templates"), bar);
    templates->setObjectName(QStringLiteral("diagramTemplatesMenu"));
    auto *tplMenu = new QMenu(templates);
    for (const MenuItem &item : templateItems()) {
        QAction *a = tplMenu->addAction(Kit::buttonText(tr_(item.labelKey)));
        a->setData(item.value);
        connect(a, &QAction::triggered, this, [this, v = item.value] { chooseTemplate(v); });
    }
    templates->setMenu(tplMenu);
    h->addWidget(templates);

    auto *exchange = diagMenuButton(tr_("diag_export_import"), bar);
    exchange->setObjectName(QStringLiteral("diagramExchangeMenu"));
    auto *xMenu = new QMenu(exchange);
    for (int i = 0; i < exchangeItems().size(); ++i) {
        const MenuItem &item = exchangeItems()[i];
        QAction *a = xMenu->addAction(Kit::buttonText(tr_(item.labelKey)));
        a->setData(item.value);
        connect(a, &QAction::triggered, this, [this, v = item.value] { chooseExchange(v); });
        if (i == 3) xMenu->addSeparator();
    }
    exchange->setMenu(xMenu);
    h->addWidget(exchange);
    return bar;
}

void DiagramEditorScreen::wireTools() {
    m_cmd->toClipboard = [](const QString &text) {
        if (QClipboard *cb = QGuiApplication::clipboard()) cb->setText(text);
    };
    m_in->hooks.copy = [this] { m_cmd->_copySelection(); };
    m_in->hooks.cut = [this] { m_cmd->_cutSelection(); };
    m_in->hooks.paste = [this] { _paste(); };
    m_in->hooks.duplicate = [this] { m_cmd->_duplicateSelected(); };
    m_in->hooks.selectAll = [this] { m_cmd->_selectAll(); };
    m_in->hooks.editLabel = [this](const QString &id) { _editLabel(id); };
    m_in->hooks.editEdgeLabel = [this](const QString &id) { _editEdgeLabel(id); };
    m_in->hooks.addShape = [this](diagram::Shape shape, QPointF at) { m_cmd->_addShape(shape, at); };
    m_in->hooks.addTechIcon = [this](const QString &key, QPointF at) { m_cmd->_addTechIcon(key, at); };
    m_canvas->contextMenuRequested = [this](QPointF pos) { _showContextMenu(pos); };
    templateChosen = [this](const QString &value) { m_cmd->_addTemplate(value); };
    m_palette->importImage = [this] { _importImage(); };
    m_palette->toggleConnect = [this] {
        m_state->viewUpdate([this] {
            m_state->connectMode = !m_state->connectMode;
            m_state->connectSourceId.reset();
        });
    };
    m_inspector->editLabel = m_bars->editLabel = [this](const QString &id) { _editLabel(id); };
    m_inspector->editEdgeLabel = m_bars->editEdgeLabel = [this](const QString &id) { _editEdgeLabel(id); };
}

void DiagramEditorScreen::_editLabel(const QString &nodeId) {
    const diagram::Node *n = m_state->_nodeById(nodeId);
    if (!n || m_disposed) return;
    QPointer<DiagramEditorScreen> self(this);
    m_labelDialog = DiagramLabelDialog::ask(this, tr_("diag_edit_label_title"), n->label, tr_("diag_node_text_hint"), true,
                            [self, nodeId](const std::optional<QString> &text) {
                                if (self && !self->m_disposed) self->m_cmd->setNodeLabel(nodeId, text);
                            });
}

void DiagramEditorScreen::_editEdgeLabel(const QString &edgeId) {
    const diagram::Edge *e = m_cmd->_edgeById(edgeId);
    if (!e || m_disposed) return;
    QPointer<DiagramEditorScreen> self(this);
    m_labelDialog = DiagramLabelDialog::ask(this, tr_("diag_arrow_label"), e->label, tr_("diag_arrow_label_hint"), false,
                            [self, edgeId](const std::optional<QString> &text) {
                                if (self && !self->m_disposed) self->m_cmd->setEdgeLabel(edgeId, text);
                            });
}

void DiagramEditorScreen::_paste() {
    const QClipboard *cb = QGuiApplication::clipboard();
    m_cmd->_paste(cb ? std::optional<QString>(cb->text()) : std::nullopt);
}

void DiagramEditorScreen::_importImage() {
    QPointer<DiagramEditorScreen> self(this);
    const auto fail = [self](const QString &message) {
        if (self && !self->m_disposed) self->m_state->_snack(tr_("diag_import_image_failed") + QStringLiteral(": ") + message, true);
    };
    table_tools::onSettled(
        this, FilePicker::openFile(this, tr_("diag_pick_image"), {.filter = diagImageFilter()}),
        [self, fail](const std::optional<QString> &path) {
            if (!self || self->m_disposed || !path || path->isEmpty()) return;
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty()) return;
            const QString base64 = QString::fromLatin1(bytes.toBase64());
            // Decoding runs off the UI thread; a picture that does not decode adds nothing.
            table_tools::onSettled(
                self.data(), QtConcurrent::run([bytes] { return QImage::fromData(bytes); }),
                [self, base64](const QImage &picture) {
                    if (!self || self->m_disposed || picture.isNull()) return;
                    self->m_cmd->addImage(base64, picture);
                },
                [](const QString &) {});
        },
        fail);
}

void DiagramEditorScreen::_showContextMenu(QPointF viewPos) {
    const auto &c = AppTheme::colors();
    const DiagramCommands::MenuHit hit = m_cmd->menuSelect(m_state->_toCanvas(viewPos));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("diagramContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 3px 6px; }")
                            .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
    menu->setMinimumWidth(200);
    QPointer<DiagramEditorScreen> self(this);
    for (const diagram::MenuEntry &entry : diagram::contextMenuEntries(hit.target)) {
        if (entry.divider()) {
            menu->addSeparator();
            continue;
        }
        auto *action = new QWidgetAction(menu);
        action->setData(entry.value);
        action->setText(entry.label);
        const QString value = entry.value;
        auto run = [self, hit, value, menu] {
            menu->close();
            if (!self || self->m_disposed || !self->m_state->isShown()) return;
            self->m_cmd->menuAction(hit, value, [self, hit](const QString &v) {
                if (v == QLatin1String("edit")) self->_editLabel(hit.id);
                else if (v == QLatin1String("edgelabel")) self->_editEdgeLabel(hit.id);
                else if (v == QLatin1String("paste")) self->_paste();
                else if (v == QLatin1String("reset")) self->m_in->_resetZoom();
            });
        };
        action->setDefaultWidget(new DiagramMenuRow(entry, run, menu));
        connect(action, &QAction::triggered, menu, run);
        menu->addAction(action);
    }
    menu->popup(m_canvas->mapToGlobal(viewPos.toPoint()));
}

void DiagramEditorScreen::chooseTemplate(const QString &value) {
    const auto &items = templateItems();
    if (std::none_of(items.begin(), items.end(), [&](const MenuItem &i) { return i.value == value; })) return;
    if (templateChosen) templateChosen(value); // `_addTemplate`: "Diagram editor tools"
}

void DiagramEditorScreen::chooseExchange(const QString &value) {
    const auto &items = exchangeItems();
    if (std::none_of(items.begin(), items.end(), [&](const MenuItem &i) { return i.value == value; })) return;
    if (exchangeChosen) exchangeChosen(value); // "Diagram files and exchange"
}

QWidget *DiagramEditorScreen::_bottomBar() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *wrap = new QWidget(this);
    wrap->setObjectName(QStringLiteral("diagramBottomBar"));
    // The bar does not hold the window wider than the palette, canvas and inspector need, so a
    // window can narrow past the inspector's threshold.
    wrap->setMinimumWidth(1);
    auto *v = new QVBoxLayout(wrap);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Kit::divider(wrap));
    auto *bar = new QWidget(wrap);
    bar->setFixedHeight(kBottomBarHeight - 1);
    v->addWidget(bar);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 0, 8, 0);
    h->setSpacing(4);
    m_count = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(11), QFont::Normal, bar);
    m_count->setObjectName(QStringLiteral("diagramCount"));
    h->addWidget(m_count);
    const auto icon = [&](const QString &name, const QString &tip, const QString &objectName, auto run) {
        auto *b = Kit::iconButton(name, c.onSurfaceVariant, tip, 18, bar);
        b->setObjectName(objectName);
        connect(b, &QPushButton::clicked, this, run);
        h->addWidget(b);
        return b;
    };
    m_undo = icon(QStringLiteral("undo"), KeyHint::inText(tr_("diag_undo_tip")), QStringLiteral("diagramUndo"),
                  [this] { m_state->_undoAction(); });
    m_redo = icon(QStringLiteral("redo"), KeyHint::inText(tr_("diag_redo_tip")), QStringLiteral("diagramRedo"),
                  [this] { m_state->_redoAction(); });
    h->addStretch(1);
    m_delete = Kit::textButton(tr_("diag_delete"), bar);
    Kit::setButtonIcon(m_delete, QStringLiteral("delete"), c.error);
    m_delete->setObjectName(QStringLiteral("diagramDelete"));
    connect(m_delete, &QPushButton::clicked, this, [this] { m_in->_deleteSelected(); });
    h->addWidget(m_delete);
    icon(QStringLiteral("fit_screen"), tr_("diag_fit"), QStringLiteral("diagramFit"), [this] { m_state->_fitToScreen(); });
    icon(QStringLiteral("zoom_out"), tr_("diag_zoom_out"), QStringLiteral("diagramZoomOut"),
         [this] { m_in->_zoomButton(1 / DiagramEditorInteraction::kZoomStep); });
    m_zoomLabel = Kit::textButton(QString(), bar);
    m_zoomLabel->setObjectName(QStringLiteral("diagramZoomPercent"));
    m_zoomLabel->setToolTip(tr_("diag_reset_zoom_tip"));
    m_zoomLabel->setFont(Kit::labelFont(Kit::pt(11), QFont::DemiBold));
    connect(m_zoomLabel, &QPushButton::clicked, this, [this] { m_in->_resetZoom(); });
    h->addWidget(m_zoomLabel);
    icon(QStringLiteral("zoom_in"), tr_("diag_zoom_in"), QStringLiteral("diagramZoomIn"),
         [this] { m_in->_zoomButton(DiagramEditorInteraction::kZoomStep); });
    icon(QStringLiteral("center_focus_strong"), KeyHint::inText(tr_("diag_recenter_tip")), QStringLiteral("diagramRecenter"),
         [this] { m_state->_recenter(); });
    return wrap;
}

void DiagramEditorScreen::refresh() {
    const DiagramEditorScreenState &s = *m_state;
    m_name->setFullText(QStringLiteral("· ") + s.doc.name);
    m_count->setText(trCount_(s.doc.nodes.size(), "diag_nodes") + QStringLiteral(" · ") + trCount_(s.doc.edges.size(), "diag_arrows"));
    m_undo->setEnabled(!s.undoList().isEmpty());
    m_redo->setEnabled(!s.redoList().isEmpty());
    m_delete->setVisible(s._nodeById(s.primaryId) || m_in->_edgeById(s.selectedEdgeId));
    m_zoomLabel->setText(QString::number(std::lround(s.zoom * 100)) + QStringLiteral("%"));
    m_canvas->refresh();
    m_palette->refresh();
    m_inspector->rebuild();
    m_bars->rebuild();
}

void DiagramEditorScreen::_showShortcuts() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("diagramShortcutsSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr_("diag_shortcuts_title"));
    dialog->setFixedWidth(460);
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(Kit::label(tr_("diag_shortcuts_title"), c.onSurface, Kit::pt(16), QFont::DemiBold, dialog));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    for (const auto &[keys, description] : shortcutRows()) {
        auto *line = new QWidget(list);
        line->setObjectName(QStringLiteral("diagramShortcutRow"));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 3, 0, 3);
        QLabel *k = Kit::label(KeyHint::inText(tr_(keys)), c.primary, Kit::pt(12), QFont::DemiBold, line);
        k->setFixedWidth(190);
        k->setWordWrap(true);
        h->addWidget(k);
        QLabel *d = Kit::label(tr_(description), c.onSurface, Kit::pt(12), QFont::Normal, line);
        d->setWordWrap(true);
        h->addWidget(d, 1);
        rows->addWidget(line);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    scroll->setMinimumHeight(420);
    v->addWidget(scroll, 1);
    auto *ok = Kit::filledButton(c.primary, QString(), tr_("diag_ok"), dialog);
    ok->setObjectName(QStringLiteral("diagramShortcutsOk"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    dialog->open();
}

void DiagramEditorScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_state->setShown(true);
    placeInspector();
    m_body->setFocus(Qt::OtherFocusReason);
}

void DiagramEditorScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeInspector();
}

void DiagramEditorScreen::placeInspector() {
    // The inspector only from 760 logical pixels of window width; below, the floating bars.
    m_inspector->setVisible(window()->width() >= DiagramInspector::kMinWindowWidth);
}

void DiagramEditorScreen::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_state->setShown(false);
}

void DiagramEditorScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) restyle();
}

void DiagramEditorScreen::restyle() {
    m_shownDark = AppTheme::isDark();
    auto *root = static_cast<QVBoxLayout *>(layout());
    QWidget *oldBar = root->itemAt(0)->widget();
    root->replaceWidget(oldBar, buildAppBar());
    oldBar->deleteLater();
    QWidget *oldBottom = m_bottom;
    m_bottom = _bottomBar();
    m_column->replaceWidget(oldBottom, m_bottom);
    oldBottom->deleteLater();
    m_palette->restyle();
    refresh();
}

// ---- unsaved work ----

bool DiagramEditorScreen::hasUnsavedChanges() const {
    const bool typing = m_labelDialog && m_labelDialog->edited();
    return !m_disposed && (typing || m_state->platform().timerPending() || m_state->autosaveFailed());
}

QString DiagramEditorScreen::unsavedSummary() const { return tr_("diag_unsaved") + QStringLiteral(": ") + m_state->doc.name; }

QFuture<bool> DiagramEditorScreen::saveUnsavedChanges() {
    if (m_labelDialog && m_labelDialog->edited()) m_labelDialog->accept();
    m_state->_writeAutosave();
    QPromise<bool> done;
    done.start();
    done.addResult(!m_state->autosaveFailed());
    done.finish();
    return done.future();
}

void DiagramEditorScreen::discardUnsavedChanges() {
    if (m_labelDialog) m_labelDialog->reject();
    m_state->platform().cancelTimer();
}

void DiagramEditorScreen::handOverPendingWork() {
    if (m_disposed) return;
    if (m_labelDialog && m_labelDialog->edited()) m_labelDialog->accept();
    if (m_state->platform().timerPending()) m_state->_writeAutosave();
}

WF_TOOL_SCREEN(diagram, [](const ToolScreenContext &) -> QWidget * { return new DiagramEditorScreen(); });
