#include "presentation/screens/graphql_client/graphql_client_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/key_hint.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "presentation/screens/graphql_client/gql_json_tree_view.h"
#include "presentation/screens/graphql_client/graphql_schema_explorer.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kAccent(0xE1, 0x00, 0x98);
constexpr int kLeftWidth = 440;
constexpr int kDrawerWidth = 420;

QFont codeFont(int px) {
    QFont f(AppTheme::codeFamily());
    f.setPixelSize(px);
    f.setStyleHint(QFont::Monospace);
    return f;
}

QLabel *pill(const QString &text, const QColor &color) {
    auto *l = Kit::badge(text, color, 11, QFont::Bold, Kit::BadgeLook{.tint = 0.14, .radius = 8, .padY = 2, .padX = 8});
    l->setObjectName(QStringLiteral("gqlPill"));
    return l;
}

QLabel *pillNeutral(const QString &text) {
    const auto &c = AppTheme::colors();
    auto *l = Kit::badge(text, c.onSurfaceVariant, 11, QFont::Bold,
                         Kit::BadgeLook{.background = c.surfaceContainerHigh, .radius = 8, .padY = 2, .padX = 8});
    l->setObjectName(QStringLiteral("gqlPillNeutral"));
    return l;
}

// A dialog over a list: its title, the text shown when the list is empty, and Close.
CardDialog *listDialog(QWidget *host, const char *name, const QString &icon, const QString &title, bool empty, const QString &emptyText,
                       QHBoxLayout **titleRow = nullptr) {
    auto *dialog = new CardDialog(host, 560, QString::fromLatin1(name));
    QHBoxLayout *row = dialog->setTitle(icon, title);
    if (titleRow) *titleRow = row;
    dialog->setFixedHeightFraction(0.6);
    if (empty) dialog->content()->addWidget(Kit::label(emptyText, AppTheme::colors().onSurfaceVariant, 13), 0, Qt::AlignHCenter);
    auto *close = Kit::textButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("dialogCancel"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(close);
    return dialog;
}

// One dense row of such a list: what leads, the main line, the line below it.
QPushButton *listRow(const char *name, QWidget *lead, QWidget *main, QWidget *below, QHBoxLayout **layout) {
    auto *row = new QPushButton;
    row->setObjectName(QString::fromLatin1(name));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(44);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(6, 2, 6, 2);
    h->addWidget(lead);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(main);
    texts->addWidget(below);
    h->addLayout(texts, 1);
    *layout = h;
    return row;
}


// The generic text form of a decoded value: a map as {name: value, ...}, a list as [a, b],
// texts unquoted.
QString genericText(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string &>());
    if (v.is_null()) return QStringLiteral("null");
    if (v.is_object()) {
        QStringList members;
        for (const auto &[k, m] : v.items()) members << QString::fromStdString(k) + QStringLiteral(": ") + genericText(m);
        return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (v.is_array()) {
        QStringList items;
        for (const Json &e : v) items << genericText(e);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QString::fromStdString(v.dump());
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString GraphqlClientScreen::_fmtBytes(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    // Halves round up: fixed-point on the exact value.
    const auto fixed = [](qint64 n, qint64 unit, int decimals) {
        qint64 scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        const qint64 scaled = (n * scale * 2 + unit) / (unit * 2);
        return QStringLiteral("%1.%2").arg(scaled / scale).arg(scaled % scale, decimals, 10, QLatin1Char('0'));
    };
    if (bytes < 1048576) return fixed(bytes, 1024, 1) + QStringLiteral(" KB");
    return fixed(bytes, 1048576, 2) + QStringLiteral(" MB");
}

QColor GraphqlClientScreen::pillColor(int status, bool hasErrors) {
    if (hasErrors) return AccentColors::kAmber;
    if (status >= 200 && status <= 299) return AccentColors::kGreen;
    return AppTheme::colors().error;
}

QString GraphqlClientScreen::errorLine(const Json &entry) {
    if (entry.is_object()) {
        const auto m = entry.find("message");
        if (m != entry.end() && !m->is_null()) return genericText(*m);
        return genericText(entry);
    }
    return genericText(entry);
}

GraphqlClientScreen::GraphqlClientScreen(QWidget *parent)
    : QWidget(parent), m_state(new GraphqlClientState(this)), m_dark(AppTheme::isDark()) {
    setObjectName(QStringLiteral("graphqlClientScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());
    outer->addWidget(Kit::divider());
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *left = buildLeftPanel();
    left->setFixedWidth(kLeftWidth);
    body->addWidget(left);
    body->addWidget(Kit::divider(nullptr, QColor(), Qt::Vertical));
    body->addWidget(buildRightPanel(), 1);
    outer->addLayout(body, 1);

    connect(m_state, &GraphqlClientState::changed, this, &GraphqlClientScreen::refresh);
    connect(m_state, &GraphqlClientState::headerRowsReset, this, &GraphqlClientScreen::rebuildHeaderRows);
    connect(m_state, &GraphqlClientState::snack, this, &GraphqlClientScreen::_snack);
    connect(m_state, &GraphqlClientState::openDocs, this, &GraphqlClientScreen::openDocs);
    rebuildHeaderRows();
    refresh();
}

GraphqlClientScreen::~GraphqlClientScreen() {
    // The editors mirror the state's texts: they go first.
    delete m_queryEditor;
    delete m_varsEditor;
}

// ---- app bar ---------------------------------------------------------------------------------

QWidget *GraphqlClientScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("gqlAppBar"));
    bar->setFixedHeight(52);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 0, 12, 0);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(QStringLiteral("hub"), kAccent, 18));
    h->addWidget(Kit::caption(QStringLiteral("GRAPHQL CLIENT"), c.onSurface, 14, QFont::Bold, 1.2));
    h->addStretch(1);

    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(QStringLiteral("gqlToolMenu"));
    m_menuButton->setToolTip(QStringLiteral("Tools"));
    m_menuButton->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), c.onSurfaceVariant, 20));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setAutoRaise(true);
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("gqlToolMenuList"));
    // Entries 40 high: 18-pixel icon and text with 11 pixels above and below.
    m_menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 11px 20px 11px 12px; min-height: 18px; }"
                                         " QMenu::icon { padding-left: 10px; }"));
    m_menuButton->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &GraphqlClientScreen::rebuildMenu);
    rebuildMenu();
    h->addWidget(m_menuButton);

    m_docs = Kit::outlinedButton(kAccent, QStringLiteral("menu_book"), QStringLiteral("Docs"));
    m_docs->setObjectName(QStringLiteral("gqlDocs"));
    connect(m_docs, &QPushButton::clicked, this, &GraphqlClientScreen::openDocs);
    h->addWidget(m_docs);

    m_introspectSpin = new BusySpinner(16, kAccent);
    h->addWidget(m_introspectSpin);
    m_introspect = Kit::outlinedButton(c.onSurfaceVariant, QStringLiteral("search"), QStringLiteral("Introspect"));
    m_introspect->setObjectName(QStringLiteral("gqlIntrospect"));
    connect(m_introspect, &QPushButton::clicked, this, [this] { (void)m_state->_runIntrospection(); });
    h->addWidget(m_introspect);

    m_execute = Kit::filledButton(kAccent, QStringLiteral("send"), QStringLiteral("Execute"));
    m_execute->setObjectName(QStringLiteral("gqlExecute"));
    connect(m_execute, &QPushButton::clicked, this, [this] { (void)m_state->_send(); });
    h->addWidget(m_execute);
    return bar;
}

void GraphqlClientScreen::rebuildMenu() {
    const auto &c = AppTheme::colors();
    m_menu->clear();
    const auto item = [&](const char *value, const QString &icon, const QString &label, auto run) {
        QAction *a = m_menu->addAction(MaterialIcons::icon(icon, c.onSurfaceVariant, 18), label);
        a->setObjectName(QString::fromLatin1(value));
        a->setData(QString::fromLatin1(value));
        connect(a, &QAction::triggered, this, run);
    };
    item("prettify", QStringLiteral("auto_fix_high"), QStringLiteral("Prettify query"), [this] { m_state->_prettifyQuery(); });
    item("curl", QStringLiteral("terminal"), QStringLiteral("Copy as cURL"),
         [this] { _copy(m_state->_buildCurl(), QStringLiteral("cURL copied to clipboard")); });
    m_menu->addSeparator();
    item("save", QStringLiteral("bookmark_add"), QStringLiteral("Save query…"), [this] { _saveQueryDialog(); });
    item("saved", QStringLiteral("bookmarks"), QStringLiteral("Saved queries (%1)").arg(m_state->saved.size()),
         [this] { _savedQueriesDialog(); });
    item("history", QStringLiteral("history"), QStringLiteral("History (%1)").arg(m_state->history.size()), [this] { _showHistory(); });
    m_menu->addSeparator();
    item("bearer", QStringLiteral("key"), QStringLiteral("Set Bearer token…"), [this] { _bearerDialog(); });
    item("clear", QStringLiteral("clear_all"), QStringLiteral("Clear response"), [this] { m_state->clearResponse(); });
}

// ---- request panel ---------------------------------------------------------------------------

QWidget *GraphqlClientScreen::buildLeftPanel() {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("gqlRequestPanel"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 12, 12, 8);
    v->setSpacing(8);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    auto *post = Kit::badge(QStringLiteral("POST"), kAccent, 11, QFont::Bold);
    post->setObjectName(QStringLiteral("gqlPost"));
    bar->addWidget(post);
    m_endpoint = new QLineEdit;
    m_endpoint->setObjectName(QStringLiteral("gqlEndpoint"));
    m_endpoint->setPlaceholderText(QStringLiteral("https://api.wrenfold.dev/graphql"));
    m_endpoint->setFont(codeFont(12));
    connect(m_endpoint, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->endpointText = text;
        m_state->_loadCachedSchema(text.trimmed());
        refresh();
    });
    connect(m_endpoint, &QLineEdit::returnPressed, this, [this] { (void)m_state->_persistLast(); });
    bar->addWidget(m_endpoint, 1);
    m_recent = new QToolButton;
    m_recent->setObjectName(QStringLiteral("gqlRecent"));
    m_recent->setToolTip(QStringLiteral("Recent endpoints"));
    m_recent->setIcon(MaterialIcons::icon(QStringLiteral("history"), c.onSurfaceVariant, 18));
    m_recent->setPopupMode(QToolButton::InstantPopup);
    m_recent->setAutoRaise(true);
    auto *recentMenu = new QMenu(m_recent);
    m_recent->setMenu(recentMenu);
    connect(recentMenu, &QMenu::aboutToShow, this, [this, recentMenu] {
        recentMenu->clear();
        for (const QString &url : m_state->endpoints) {
            QAction *a = recentMenu->addAction(url);
            a->setFont(codeFont(12));
            connect(a, &QAction::triggered, this, [this, url] {
                m_state->endpointText = url;
                m_state->_loadCachedSchema(url);
                refresh();
                (void)m_state->_persistLast();
            });
        }
    });
    bar->addWidget(m_recent);
    v->addLayout(bar);

    m_leftTabs = new QTabWidget;
    m_leftTabs->setObjectName(QStringLiteral("gqlLeftTabs"));
    m_leftTabs->setDocumentMode(true);
    m_leftTabs->addTab(buildQueryTab(), QStringLiteral("Query"));
    m_leftTabs->addTab(buildVariablesTab(), QStringLiteral("Variables"));
    m_leftTabs->addTab(buildHeadersTab(), QStringLiteral("Headers (0)"));
    v->addWidget(m_leftTabs, 1);
    return panel;
}

QWidget *GraphqlClientScreen::buildQueryTab() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 6, 0, 0);
    v->setSpacing(6);
    auto *strip = new QHBoxLayout;
    m_anonymous = Kit::label(QStringLiteral("Anonymous operation"), c.onSurfaceVariant, codeFont(12));
    m_anonymous->setObjectName(QStringLiteral("gqlOperationName"));
    strip->addWidget(m_anonymous);
    m_operation = new QComboBox;
    m_operation->setObjectName(QStringLiteral("gqlOperationPicker"));
    m_operation->setPlaceholderText(QStringLiteral("Select operation"));
    connect(m_operation, &QComboBox::activated, this, [this](int index) {
        m_state->selectedOperation = m_operation->itemText(index);
        refresh();
    });
    strip->addWidget(m_operation);
    strip->addStretch(1);
    auto *prettify = Kit::iconButton(QStringLiteral("auto_fix_high"), c.onSurfaceVariant, QStringLiteral("Prettify"));
    prettify->setObjectName(QStringLiteral("gqlPrettify"));
    connect(prettify, &QPushButton::clicked, this, [this] { m_state->_prettifyQuery(); });
    strip->addWidget(prettify);
    auto *curl = Kit::iconButton(QStringLiteral("terminal"), c.onSurfaceVariant, QStringLiteral("Copy cURL"));
    curl->setObjectName(QStringLiteral("gqlCopyCurl"));
    connect(curl, &QPushButton::clicked, this, [this] { _copy(m_state->_buildCurl(), QStringLiteral("cURL copied to clipboard")); });
    strip->addWidget(curl);
    v->addLayout(strip);
    SyntaxCodeEditor::Params p;
    p.controller = m_state->query();
    p.language = QStringLiteral("graphql");
    p.isDark = m_dark;
    p.accentColor = kAccent;
    m_queryEditor = new SyntaxCodeEditor(p);
    m_queryEditor->setObjectName(QStringLiteral("gqlQueryEditor"));
    v->addWidget(m_queryEditor, 1);
    return page;
}

QWidget *GraphqlClientScreen::buildVariablesTab() {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 6, 0, 0);
    v->setSpacing(6);
    SyntaxCodeEditor::Params p;
    p.controller = m_state->variables();
    p.language = QStringLiteral("json");
    p.isDark = m_dark;
    p.accentColor = kAccent;
    m_varsEditor = new SyntaxCodeEditor(p);
    m_varsEditor->setObjectName(QStringLiteral("gqlVariablesEditor"));
    v->addWidget(m_varsEditor, 1);
    m_varsStatusRow = new QWidget;
    m_varsStatusRow->setObjectName(QStringLiteral("gqlVariablesStatusRow"));
    m_varsStatusRow->setAttribute(Qt::WA_StyledBackground);
    auto *statusRow = new QHBoxLayout(m_varsStatusRow);
    statusRow->setContentsMargins(8, 4, 8, 4);
    statusRow->setSpacing(6);
    m_varsIcon = Kit::iconLabel(QStringLiteral("error"), AppTheme::colors().error, 14, m_varsStatusRow);
    m_varsIcon->setObjectName(QStringLiteral("gqlVariablesStatusIcon"));
    statusRow->addWidget(m_varsIcon, 0, Qt::AlignTop);
    m_varsStatus = new QLabel;
    m_varsStatus->setObjectName(QStringLiteral("gqlVariablesStatus"));
    m_varsStatus->setWordWrap(true);
    statusRow->addWidget(m_varsStatus, 1);
    v->addWidget(m_varsStatusRow);
    return page;
}

QWidget *GraphqlClientScreen::buildHeadersTab() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 6, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    m_headerList = new QVBoxLayout(list);
    m_headerList->setContentsMargins(0, 0, 0, 0);
    m_headerList->setSpacing(6);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    auto *bar = new QHBoxLayout;
    auto *add = Kit::textButton(QStringLiteral("Add header"));
    add->setObjectName(QStringLiteral("gqlAddHeader"));
    add->setIcon(MaterialIcons::icon(QStringLiteral("add"), c.primary, 16));
    connect(add, &QPushButton::clicked, this, [this] { m_state->_addHeader(); });
    bar->addWidget(add);
    bar->addStretch(1);
    auto *bearer = Kit::textButton(QStringLiteral("Bearer token"));
    bearer->setObjectName(QStringLiteral("gqlBearerButton"));
    bearer->setIcon(MaterialIcons::icon(QStringLiteral("key"), c.primary, 16));
    connect(bearer, &QPushButton::clicked, this, [this] { _bearerDialog(); });
    bar->addWidget(bearer);
    v->addLayout(bar);
    return page;
}

void GraphqlClientScreen::rebuildHeaderRows() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_headerList);
    for (int i = 0; i < m_state->headerRows.size(); ++i) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("gqlHeaderRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *key = new QLineEdit(m_state->headerRows[i].key);
        key->setObjectName(QStringLiteral("gqlHeaderKey"));
        key->setPlaceholderText(QStringLiteral("Key"));
        auto *value = new QLineEdit(m_state->headerRows[i].value);
        value->setObjectName(QStringLiteral("gqlHeaderValue"));
        value->setPlaceholderText(QStringLiteral("Value"));
        connect(key, &QLineEdit::textEdited, this, [this, i](const QString &t) {
            if (i < m_state->headerRows.size()) m_state->headerRows[i].key = t;
            refresh();
        });
        connect(value, &QLineEdit::textEdited, this, [this, i](const QString &t) {
            if (i < m_state->headerRows.size()) m_state->headerRows[i].value = t;
        });
        h->addWidget(key, 2);
        h->addWidget(value, 3);
        auto *remove = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("gqlHeaderRemove"));
        connect(remove, &QPushButton::clicked, this, [this, i] { m_state->removeHeader(i); });
        h->addWidget(remove);
        m_headerList->addWidget(row);
    }
    m_headerList->addStretch(1);
    refresh();
}

// ---- response panel --------------------------------------------------------------------------

QWidget *GraphqlClientScreen::buildRightPanel() {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("gqlResponsePanel"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 12, 12, 8);
    v->setSpacing(8);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(6);
    strip->addWidget(Kit::caption(QStringLiteral("RESPONSE"), c.onSurfaceVariant, 11, QFont::Bold, 1.2));
    m_pills = new QHBoxLayout;
    m_pills->setSpacing(6);
    strip->addLayout(m_pills);
    strip->addStretch(1);
    m_copyRaw = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy raw JSON"));
    m_copyRaw->setObjectName(QStringLiteral("gqlCopyRaw"));
    connect(m_copyRaw, &QPushButton::clicked, this, [this] {
        if (m_state->responseText) _copy(*m_state->responseText, QStringLiteral("Response copied"));
    });
    strip->addWidget(m_copyRaw);
    m_historyButton = Kit::textButton(QString());
    m_historyButton->setObjectName(QStringLiteral("gqlHistoryButton"));
    m_historyButton->setIcon(MaterialIcons::icon(QStringLiteral("history"), c.onSurfaceVariant, 16));
    connect(m_historyButton, &QPushButton::clicked, this, [this] { _showHistory(); });
    strip->addWidget(m_historyButton);
    v->addLayout(strip);

    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("gqlErrorsBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(QStringLiteral("#gqlErrorsBanner { border: 1px solid %1; border-radius: 8px; background: %2; }")
                                .arg(AppTheme::css(c.error), AppTheme::css(AppTheme::withAlpha(c.error, 0.06))));
    auto *bv = new QVBoxLayout(m_banner);
    bv->setContentsMargins(10, 8, 10, 8);
    bv->addWidget(Kit::label(QStringLiteral("GraphQL Errors"), c.error, 12, QFont::Bold));
    m_bannerLines = new QVBoxLayout;
    bv->addLayout(m_bannerLines);
    v->addWidget(m_banner);

    m_area = new QStackedWidget;
    m_area->setObjectName(QStringLiteral("gqlResponseArea"));
    // 0: executing
    auto *busy = new QWidget;
    auto *bl = new QVBoxLayout(busy);
    bl->addStretch(1);
    bl->addWidget(new BusySpinner(28, kAccent), 0, Qt::AlignHCenter);
    bl->addWidget(Kit::label(QStringLiteral("Executing query…"), c.onSurfaceVariant, 13), 0, Qt::AlignHCenter);
    bl->addStretch(1);
    m_area->addWidget(busy);
    // 1: request failed
    auto *failed = new QWidget;
    auto *fl = new QVBoxLayout(failed);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("gqlFailureBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#gqlFailureBox { border: 1px solid %1; border-radius: 8px; background: %2; }")
                           .arg(AppTheme::css(c.error), AppTheme::css(AppTheme::withAlpha(c.error, 0.06))));
    auto *boxl = new QVBoxLayout(box);
    auto *title = new QHBoxLayout;
    title->addWidget(Kit::iconLabel(QStringLiteral("wifi_off"), c.error, 18));
    title->addWidget(Kit::label(QStringLiteral("Request failed"), c.error, 13, QFont::Bold));
    title->addStretch(1);
    boxl->addLayout(title);
    m_failure = new QLabel;
    m_failure->setObjectName(QStringLiteral("gqlFailureText"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->setFont(codeFont(12));
    boxl->addWidget(m_failure);
    fl->addWidget(box);
    fl->addStretch(1);
    m_area->addWidget(failed);
    // 2: the response
    m_respTabs = new QTabWidget;
    m_respTabs->setObjectName(QStringLiteral("gqlResponseTabs"));
    m_respTabs->setDocumentMode(true);
    m_tree = new GqlJsonTreeView;
    m_respTabs->addTab(m_tree, QStringLiteral("Tree"));
    m_raw = new QPlainTextEdit;
    m_raw->setObjectName(QStringLiteral("gqlRawJson"));
    m_raw->setReadOnly(true);
    m_raw->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_raw->setFont(codeFont(12));
    m_raw->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_respTabs->addTab(m_raw, QStringLiteral("Raw JSON"));
    connect(m_respTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) fillRaw();
    });
    auto *headersScroll = new QScrollArea;
    headersScroll->setFrameShape(QFrame::NoFrame);
    headersScroll->setWidgetResizable(true);
    auto *headersPage = new QWidget;
    headersPage->setObjectName(QStringLiteral("gqlResponseHeaders"));
    m_respHeaders = new QVBoxLayout(headersPage);
    headersScroll->setWidget(headersPage);
    m_respTabs->addTab(headersScroll, QStringLiteral("Headers (0)"));
    m_area->addWidget(m_respTabs);
    // 3: nothing yet
    auto *empty = new QWidget;
    auto *el = new QVBoxLayout(empty);
    el->addStretch(1);
    el->addWidget(Kit::iconTile(QStringLiteral("hub"), kAccent, 30, 64, 32), 0, Qt::AlignHCenter);
    auto *first = Kit::label(QStringLiteral("Write a query, then Execute"), c.onSurface, 15, QFont::DemiBold);
    el->addWidget(first, 0, Qt::AlignHCenter);
    auto *hint = Kit::label(KeyHint::of(QKeyCombination(Qt::ControlModifier, Qt::Key_Return)) +
                                QStringLiteral(" to run · Introspect to load the schema"),
                            c.onSurfaceVariant, 12);
    hint->setObjectName(QStringLiteral("gqlEmptyHint"));
    el->addWidget(hint, 0, Qt::AlignHCenter);
    el->addStretch(1);
    m_area->addWidget(empty);
    v->addWidget(m_area, 1);
    return panel;
}

// ---- drawing the state -----------------------------------------------------------------------

void GraphqlClientScreen::refresh() {
    const auto &c = AppTheme::colors();
    const GraphqlClientState &s = *m_state;
    // app bar
    m_docs->setVisible(s.schema.has_value());
    m_introspect->setVisible(!s.introspecting);
    m_introspectSpin->setVisible(s.introspecting);
    m_introspect->setEnabled(!s.sending && !s.introspecting);
    m_execute->setEnabled(!s.sending);
    m_execute->setText(s.sending ? QStringLiteral("Running…") : QStringLiteral("Execute"));
    // request panel
    if (m_endpoint->text() != s.endpointText) m_endpoint->setText(s.endpointText);
    m_recent->setVisible(!s.endpoints.isEmpty());
    m_leftTabs->setTabText(2, QStringLiteral("Headers (%1)").arg(s._builtHeaders().size()));
    m_leftTabs->setTabIcon(1, s.variablesError ? MaterialIcons::icon(QStringLiteral("error"), c.error, 14) : QIcon());
    m_anonymous->setVisible(s.operations.size() < 2);
    m_anonymous->setText(s.operations.isEmpty() ? QStringLiteral("Anonymous operation") : s.operations.first());
    m_operation->setVisible(s.operations.size() >= 2);
    if (s.operations.size() >= 2) {
        QStringList shown;
        for (int i = 0; i < m_operation->count(); ++i) shown << m_operation->itemText(i);
        if (shown != s.operations) {
            m_operation->clear();
            m_operation->addItems(s.operations);
        }
        m_operation->setCurrentIndex(s.selectedOperation ? int(s.operations.indexOf(*s.selectedOperation)) : -1);
    }
    if (s.variablesError) {
        m_varsStatus->setText(QStringLiteral("Invalid JSON: ") + *s.variablesError);
        m_varsStatus->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
        m_varsStatusRow->setStyleSheet(QStringLiteral("#gqlVariablesStatusRow { background: %1; border-radius: 6px; }")
                                           .arg(AppTheme::css(AppTheme::withAlpha(c.error, 0.08))));
        Kit::setIcon(m_varsIcon, QStringLiteral("error"), c.error, 14);
        m_varsIcon->show();
    } else {
        m_varsStatus->setText(QStringLiteral("Valid JSON"));
        m_varsStatus->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AccentColors::kGreen)));
        m_varsStatusRow->setStyleSheet(QString());
        m_varsIcon->hide();
    }
    // response strip
    Kit::clearLayout(m_pills);
    if (s.status) {
        m_pills->addWidget(pill(QString::number(*s.status), pillColor(*s.status, !s.errors.isEmpty())));
        m_pills->addWidget(pillNeutral(QStringLiteral("%1 ms").arg(s.elapsedMs)));
        m_pills->addWidget(pillNeutral(_fmtBytes(s.size)));
        if (!s.errors.isEmpty()) m_pills->addWidget(pill(QStringLiteral("%1 GraphQL error(s)").arg(s.errors.size()), AccentColors::kAmber));
    }
    m_copyRaw->setVisible(s.responseText.has_value());
    m_historyButton->setVisible(!s.history.isEmpty());
    m_historyButton->setText(QString::number(s.history.size()));
    // banner
    Kit::clearLayout(m_bannerLines);
    m_banner->setVisible(!s.errors.isEmpty() && !s.sending);
    for (const Json &e : s.errors) {
        auto *line = new QLabel(errorLine(e));
        line->setObjectName(QStringLiteral("gqlErrorLine"));
        line->setFont(codeFont(12));
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
        m_bannerLines->addWidget(line);
    }
    // response area
    if (s.sending) {
        m_area->setCurrentIndex(0);
    } else if (s.errorText) {
        m_failure->setText(*s.errorText);
        m_area->setCurrentIndex(1);
    } else if (s.responseText) {
        if (m_shownResponse != s.responseText) {
            m_shownResponse = s.responseText;
            m_tree->setData(s.responseValue.value_or(Json()));
            // A long text costs its layout: the Raw JSON page is filled when it is first shown.
            m_rawFilled = false;
            if (m_respTabs->currentIndex() == 1) fillRaw();
            Kit::clearLayout(m_respHeaders);
            if (s.responseHeaders.isEmpty()) {
                m_respHeaders->addStretch(1);
                m_respHeaders->addWidget(Kit::label(QStringLiteral("No response headers"), c.onSurfaceVariant, 12), 0, Qt::AlignHCenter);
            }
            for (const auto &[name, value] : s.responseHeaders) {
                auto *row = new QHBoxLayout;
                auto *n = Kit::label(name, kAccent, codeFont(12));
                n->setFixedWidth(180);
                QFont bold = n->font();
                bold.setWeight(QFont::DemiBold);
                n->setFont(bold);
                row->addWidget(n, 0, Qt::AlignTop);
                auto *val = Kit::label(value, c.onSurface, codeFont(12));
                val->setWordWrap(true);
                val->setTextInteractionFlags(Qt::TextSelectableByMouse);
                row->addWidget(val, 1);
                m_respHeaders->addLayout(row);
                m_respHeaders->addWidget(Kit::divider());
            }
            m_respHeaders->addStretch(1);
            m_respTabs->setTabText(2, QStringLiteral("Headers (%1)").arg(s.responseHeaders.size()));
        }
        m_area->setCurrentIndex(2);
    } else {
        m_shownResponse.reset();
        m_area->setCurrentIndex(3);
    }
    // drawer: there only while a schema is loaded; a new schema is shown at once
    if (!s.schema) closeDocs();
    else if (m_explorer && m_explorerSchema != &*s.schema) {
        closeDocs();
        openDocs();
    }
}

void GraphqlClientScreen::fillRaw() {
    if (m_rawFilled) return;
    m_rawFilled = true;
    m_raw->setPlainText(m_state->responseText.value_or(QString()));
}

// ---- drawer ----------------------------------------------------------------------------------

void GraphqlClientScreen::openDocs() {
    if (!m_state->schema) return;
    if (m_explorer) return m_explorer->raise();
    m_explorer = new GraphqlSchemaExplorer(*m_state->schema, m_dark, this);
    m_explorerSchema = &*m_state->schema;
    connect(m_explorer, &GraphqlSchemaExplorer::closeRequested, this, &GraphqlClientScreen::closeDocs);
    placeDrawer();
    m_explorer->show();
    m_explorer->raise();
}

bool GraphqlClientScreen::docsOpen() const { return m_explorer && m_explorer->isVisible(); }

void GraphqlClientScreen::closeDocs() {
    if (m_explorer) m_explorer->deleteLater();
    m_explorer = nullptr;
    m_explorerSchema = nullptr;
}

void GraphqlClientScreen::placeDrawer() {
    if (!m_explorer) return;
    const int top = 53;
    m_explorer->setGeometry(width() - kDrawerWidth, top, kDrawerWidth, height() - top);
}

void GraphqlClientScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeDrawer();
}

// ---- keys, snack, clipboard ------------------------------------------------------------------

void GraphqlClientScreen::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        if (!m_state->sending) (void)m_state->_send();
        return event->accept();
    }
    QWidget::keyPressEvent(event);
}

void GraphqlClientScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setFocus();
}

void GraphqlClientScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_dark)) {
        m_dark = AppTheme::isDark();
        m_tree->setDark(m_dark);
        for (SyntaxCodeEditor *editor : {m_queryEditor, m_varsEditor}) {
            SyntaxCodeEditor::Params p;
            p.controller = editor == m_queryEditor ? m_state->query() : m_state->variables();
            p.language = editor == m_queryEditor ? QStringLiteral("graphql") : QStringLiteral("json");
            p.isDark = m_dark;
            p.accentColor = kAccent;
            editor->setParams(p);
        }
        if (m_explorer) {
            closeDocs();
            openDocs();
        }
    }
}

void GraphqlClientScreen::_copy(const QString &text, const QString &message) {
    QApplication::clipboard()->setText(text);
    _snack(message);
}

void GraphqlClientScreen::_snack(const QString &message) {
    if (!isVisible()) return;
    FloatingMessage::show(this, message, 2500);
}

// ---- dialogs ---------------------------------------------------------------------------------

CardDialog *GraphqlClientScreen::_bearerDialog() {
    QPointer<GraphqlClientScreen> self(this);
    return GqlTextPrompt::ask(this, QStringLiteral("Set Bearer token"), QStringLiteral("Paste access token"), QStringLiteral("Apply"),
                              [self](std::optional<QString> text) {
                                  if (self && text && !text->trimmed().isEmpty()) self->m_state->_setBearer(text->trimmed());
                              });
}

CardDialog *GraphqlClientScreen::_saveQueryDialog() {
    QPointer<GraphqlClientScreen> self(this);
    return GqlTextPrompt::ask(this, QStringLiteral("Save query"), QStringLiteral("Name this query"), QStringLiteral("Save"),
                              [self](std::optional<QString> text) {
                                  if (self && text) (void)self->m_state->saveQuery(*text);
                              });
}

CardDialog *GraphqlClientScreen::_showHistory() {
    const auto &c = AppTheme::colors();
    QHBoxLayout *titleRow = nullptr;
    auto *dialog = listDialog(this, "gqlHistoryDialog", QStringLiteral("history"), QStringLiteral("Query History"), m_state->history.isEmpty(),
                              QStringLiteral("No history yet"), &titleRow);
    if (!m_state->history.isEmpty()) {
        auto *clear = Kit::outlinedButton(c.error, QStringLiteral("delete_sweep"), QStringLiteral("Clear"));
        clear->setObjectName(QStringLiteral("gqlHistoryClear"));
        clear->setAutoDefault(false);
        titleRow->addStretch(1);
        titleRow->addWidget(clear);
        connect(clear, &QPushButton::clicked, this, [this, dialog] {
            dialog->close();
            m_state->clearHistory().then(this, [this] { _showHistory(); });
        });
    }
    for (int i = 0; i < m_state->history.size(); ++i) {
        const GqlHistoryItem &item = m_state->history[i];
        const bool ok = item.status >= 200 && item.status <= 299;
        auto *badge = Kit::badge(QString::number(item.status), ok ? AccentColors::kGreen : c.error, 11, QFont::Bold);
        badge->setObjectName(QStringLiteral("gqlHistoryStatus"));
        auto *url = Kit::styled(new ElidedLabel(item.url), c.onSurface, 12);
        url->setFont(codeFont(12));
        auto *when = Kit::label(item.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" · %1 ms").arg(item.ms),
                                c.onSurfaceVariant, 11);
        when->setObjectName(QStringLiteral("gqlHistoryWhen"));
        QHBoxLayout *h = nullptr;
        auto *row = listRow("gqlHistoryRow", badge, url, when, &h);
        connect(row, &QPushButton::clicked, this, [this, dialog, i] {
            const GqlHistoryItem chosen = m_state->history.value(i);
            dialog->close();
            m_state->applyHistory(chosen);
        });
        dialog->content()->addWidget(row);
    }
    dialog->open();
    return dialog;
}

CardDialog *GraphqlClientScreen::_savedQueriesDialog() {
    const auto &c = AppTheme::colors();
    auto *dialog = listDialog(this, "gqlSavedDialog", QStringLiteral("bookmarks"), QStringLiteral("Saved Queries"), m_state->saved.isEmpty(),
                              QStringLiteral("No saved queries yet"));
    for (int i = 0; i < m_state->saved.size(); ++i) {
        const GqlSavedQuery &q = m_state->saved[i];
        auto *url = Kit::styled(new ElidedLabel(q.url), c.onSurfaceVariant, 11);
        url->setFont(codeFont(11));
        QHBoxLayout *h = nullptr;
        auto *row = listRow("gqlSavedRow", Kit::iconLabel(QStringLiteral("bookmark"), kAccent, 18),
                            Kit::label(q.name, c.onSurface, 13, QFont::DemiBold), url, &h);
        auto *remove = Kit::iconButton(QStringLiteral("delete"), c.error, QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("gqlSavedDelete"));
        connect(remove, &QPushButton::clicked, this, [this, dialog, i] {
            dialog->close();
            m_state->deleteSaved(i).then(this, [this] { _savedQueriesDialog(); });
        });
        h->addWidget(remove);
        connect(row, &QPushButton::clicked, this, [this, dialog, i] {
            const GqlSavedQuery chosen = m_state->saved.value(i);
            dialog->close();
            m_state->_applySaved(chosen);
        });
        dialog->content()->addWidget(row);
    }
    dialog->open();
    return dialog;
}

// ---- unsaved work ----------------------------------------------------------------------------

bool GraphqlClientScreen::hasUnsavedChanges() const { return m_state->hasUnsavedWork(); }

QString GraphqlClientScreen::unsavedSummary() const { return QStringLiteral("GraphQL client: the request being edited"); }

QFuture<bool> GraphqlClientScreen::saveUnsavedChanges() {
    auto done = std::make_shared<QPromise<bool>>();
    done->start();
    const QFuture<void> written = m_state->_persistLast();
    async::ended(written).then(this, [this, done] {
        done->addResult(!m_state->hasUnsavedWork());
        done->finish();
    });
    return done->future();
}

void GraphqlClientScreen::discardUnsavedChanges() { m_state->forgetUnsavedWork(); }

WF_TOOL_SCREEN(graphql, [](const ToolScreenContext &) -> QWidget * { return new GraphqlClientScreen; });
