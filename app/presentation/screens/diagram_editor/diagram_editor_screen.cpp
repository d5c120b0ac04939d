#include "presentation/screens/diagram_editor/diagram_editor_screen.h"

#include <QDialog>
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
#include "presentation/screens/diagram_editor/diagram_canvas.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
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
    row->addLayout(column, 1);
    root->addWidget(m_body, 1);
    setFocusProxy(m_body);

    // Copy, cut, paste, duplicate, select all, the labels and the palette drop: "Diagram
    // editor tools"; Save without renaming: "Diagram files and exchange".
    m_in->hooks.save = [this] {
        if (saveChosen) saveChosen();
    };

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
    m_body->setFocus(Qt::OtherFocusReason);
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
    refresh();
}

// ---- unsaved work ----

bool DiagramEditorScreen::hasUnsavedChanges() const {
    return !m_disposed && (m_state->platform().timerPending() || m_state->autosaveFailed());
}

QString DiagramEditorScreen::unsavedSummary() const { return tr_("diag_unsaved") + QStringLiteral(": ") + m_state->doc.name; }

QFuture<bool> DiagramEditorScreen::saveUnsavedChanges() {
    m_state->_writeAutosave();
    QPromise<bool> done;
    done.start();
    done.addResult(!m_state->autosaveFailed());
    done.finish();
    return done.future();
}

void DiagramEditorScreen::discardUnsavedChanges() { m_state->platform().cancelTimer(); }

void DiagramEditorScreen::handOverPendingWork() {
    if (!m_disposed && m_state->platform().timerPending()) m_state->_writeAutosave();
}

WF_TOOL_SCREEN(diagram, [](const ToolScreenContext &) -> QWidget * { return new DiagramEditorScreen(); });
