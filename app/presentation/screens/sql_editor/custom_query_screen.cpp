#include "presentation/screens/sql_editor/custom_query_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "domain/services/sql_editor/result_export.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/screens/query_builder/query_builder_screen.h"
#include "presentation/screens/sql_editor/query_editor_services.h"
#include "presentation/screens/sql_editor/query_result_grid.h"
#include "presentation/screens/sql_editor/safety_chip.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/sql_editor/sql_editor_dialogs.h"
#include "presentation/screens/sql_editor/sql_highlighting_controller.h"
#include "presentation/screens/sql_editor/sql_suggestion_list.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

constexpr int kEditorFontPt = 13;
constexpr qreal kLineHeight = 1.6;
constexpr int kVisibleLines = 7;
constexpr int kInsetX = 16;
constexpr int kInsetY = 8;
constexpr int kSidePanelWidth = 280;
const QString kHint = QStringLiteral("SELECT * FROM `schema`.`table` LIMIT 10;");
const QString kPlanTip = QStringLiteral("Visual Explain (execution plan tree)");
const QString kBuilderTip = QStringLiteral("Visual Query Builder");
const QString kAiTip = QStringLiteral("AI SQL Toolkit");
const QString kStmtTip =
    QStringLiteral("Menampilkan hasil statement terakhir. Seleksi satu statement lalu Run untuk lihat hasil lainnya.");

// Plain-text layout with taller lines: each line's box is its font height times the factor,
// the extra below the text (QPlainTextEdit has no line-height setting of its own).
class LineSpacedLayout : public QPlainTextDocumentLayout {
public:
    LineSpacedLayout(QTextDocument *document, qreal factor) : QPlainTextDocumentLayout(document), m_factor(factor) {}
    QRectF blockBoundingRect(const QTextBlock &block) const override {
        const QRectF r = QPlainTextDocumentLayout::blockBoundingRect(block);
        return QRectF(r.topLeft(), QSizeF(r.width(), r.height() * m_factor));
    }

private:
    qreal m_factor;
};

// The editor field: its insets are viewport margins, which QPlainTextEdit keeps protected.
class SqlEditorField : public QPlainTextEdit {
public:
    SqlEditorField() { setViewportMargins(kInsetX, kInsetY, kInsetX, kInsetY); }
};

} // namespace

QColor CustomQueryScreen::engineColor(const QString &engine) {
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("mysql"), QColor(0xFF4479A1)},      {QStringLiteral("postgresql"), QColor(0xFF336791)},
        {QStringLiteral("mongodb"), QColor(0xFF47A248)},    {QStringLiteral("redis"), QColor(0xFFDC382D)},
        {QStringLiteral("sqlite"), QColor(0xFF003B57)},     {QStringLiteral("mssql"), QColor(0xFFCC2927)},
        {QStringLiteral("firestore"), QColor(0xFFFFCA28)},  {QStringLiteral("supabase"), QColor(0xFF3ECF8E)},
        {QStringLiteral("cockroachdb"), QColor(0xFF6933FF)},
    };
    return colors.value(engine.toLower(), AppTheme::colors().primary);
}

namespace {

// An embedded action: icon and label in the colour on a 10 % tint with a 25 % border; disabled
// a 5 % tint with icon and label at 40 %.
QPushButton *embeddedButton(const QColor &color, const QString &icon, const QString &label, const QString &tip,
                            const QString &name) {
    auto *b = new QPushButton(label);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Kit::labelFont(Kit::pt(9.5), QFont::DemiBold));
    b->setIcon(MaterialIcons::icon(icon, color, 14));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 7px;"
                                    " padding: 3px 9px; }"
                                    " QPushButton:disabled { color: %4; background: %5; border-color: %5; }")
                         .arg(css(color), css(withOpacity(color, 0.10)), css(withOpacity(color, 0.25)),
                              css(withOpacity(color, 0.40)), css(withOpacity(color, 0.05))));
    return b;
}

QPushButton *barIcon(const QString &icon, const QColor &color, const QString &tip, const QString &name, int size = 18) {
    auto *b = Kit::iconButton(icon, color, tip, size);
    b->setObjectName(name);
    return b;
}

SafetyChip *exportChip(const QString &label, const QString &icon, const QString &name) {
    auto *chip = new SafetyChip({true, AppTheme::colors().primary, icon, label, tr_("cq_copy_result_as") + u' ' + label, true});
    chip->setObjectName(name);
    return chip;
}

QWidget *centred(const QString &name, QWidget *top, QLabel *text) {
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *col = new QVBoxLayout(page);
    col->addStretch(1);
    col->addWidget(top, 0, Qt::AlignHCenter);
    col->addSpacing(10);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    col->addStretch(1);
    return page;
}

} // namespace

CustomQueryScreen::CustomQueryScreen(std::shared_ptr<BaseSession> session, std::optional<QString> database, bool embedded,
                                     std::optional<QString> initialSql, SaveQueryCallback onSaveQuery,
                                     std::optional<QString> environment, std::optional<ConnectionProfile> profile,
                                     QueryEditorCore::Services services, QWidget *parent)
    : QWidget(parent), m_embedded(embedded), m_database(database), m_initialSql(std::move(initialSql)),
      m_onSaveQuery(std::move(onSaveQuery)) {
    setObjectName(QStringLiteral("customQueryScreen"));
    setAutoFillBackground(true);
    m_core = new QueryEditorCore({std::move(session), std::move(profile), std::move(database), std::move(environment)}, this,
                                 std::move(services), this);
    // The visual query builder opens as a page over the window and gives its statement back.
    m_builder = [this](const std::shared_ptr<BaseSession> &session, const QString &schema, const QString &engine,
                       const QString &text) { return QueryBuilderScreen::open(this, session, schema, engine, text); };
    build();
    addTab();
    connect(&stores<BookmarkProvider>(), &Store::changed, this, &CustomQueryScreen::refreshToolbar);
    connect(&stores<SnippetProvider>(), &Store::changed, this, [this] {
        if (m_sidePanel == QLatin1String("snippet")) refreshSidePanel();
    });
    connect(&stores<QueryHistoryProvider>(), &Store::changed, this, [this] {
        if (m_sidePanel == QLatin1String("history")) refreshSidePanel();
    });
    refresh();
    (void)loadTableNames();
}

CustomQueryScreen::CustomQueryScreen(std::shared_ptr<BaseSession> session, std::optional<QString> database, bool embedded,
                                     std::optional<QString> initialSql, SaveQueryCallback onSaveQuery,
                                     std::optional<QString> environment, std::optional<ConnectionProfile> profile,
                                     QWidget *parent)
    : CustomQueryScreen(std::move(session), std::move(database), embedded, std::move(initialSql), std::move(onSaveQuery),
                        std::move(environment), std::move(profile), SqlEditorServices::app(), parent) {}

CustomQueryScreen::~CustomQueryScreen() {
    // The editor and the tabs' documents go first, then the core's one release call (an open
    // transaction rolled back without waiting, the own connection, the leases).
    m_disposed = true;
    delete m_suggestionList;
    m_editor->removeEventFilter(this);
    m_editor->setDocument(nullptr);
    for (Tab &tab : m_tabs) delete tab.document;
    m_tabs.clear();
    m_core->dispose();
}

// --- tabs ---

QString CustomQueryScreen::uniqueId() const {
    // Two tabs made in the same millisecond would share an id and a run's outcome would land in
    // the wrong one.
    qint64 id = QDateTime::currentMSecsSinceEpoch();
    auto taken = [this](qint64 v) {
        for (const Tab &t : m_tabs)
            if (t.id == QString::number(v)) return true;
        return false;
    };
    while (taken(id)) ++id;
    return QString::number(id);
}

void CustomQueryScreen::addTab() {
    const int n = int(m_tabs.size());
    Tab tab;
    tab.id = uniqueId();
    tab.title = QStringLiteral("Tab ") + QString::number(n + 1);
    tab.document = new QTextDocument(this);
    tab.document->setDocumentLayout(new LineSpacedLayout(tab.document, kLineHeight));
    tab.document->setDefaultFont(m_editor->font());
    new SqlHighlightingController(tab.document);
    if (n == 0) {
        if (m_initialSql && !m_initialSql->isEmpty())
            tab.document->setPlainText(*m_initialSql);
        else if (m_database)
            tab.document->setPlainText(QStringLiteral("-- Schema: ") + *m_database + QStringLiteral("\nSELECT * FROM `") +
                                       *m_database + QStringLiteral("`.`table_name` LIMIT 10;"));
    }
    tab.savedText = tab.document->toPlainText();
    storeCaret();
    m_tabs << tab;
    m_active = int(m_tabs.size()) - 1;
    showDocument();
    refresh();
}

void CustomQueryScreen::closeTab(int index) {
    if (m_tabs.size() <= 1 || index < 0 || index >= m_tabs.size()) return;
    if (!tabModified(index)) return dropTab(index);
    Unsaved::Question q;
    q.title = tr_("unsaved_close_title").arg(m_tabs[index].title);
    q.saveLabel = tr_("unsaved_save_close");
    q.discardLabel = tr_("unsaved_discard_close");
    const QString id = m_tabs[index].id;
    QPointer<CustomQueryScreen> self(this);
    Unsaved::askAbout(this, {tr_("unsaved_query_tab") + u' ' + m_tabs[index].title}, q)
        .then(this, [self, id](Unsaved::Choice choice) {
            if (!self || self->m_disposed || choice == Unsaved::Choice::cancel) return;
            int at = -1;
            for (int i = 0; i < self->m_tabs.size(); ++i)
                if (self->m_tabs[i].id == id) at = i;
            if (at < 0) return;
            if (choice == Unsaved::Choice::save && !self->saveTabQuery(at)) return; // its snack says why
            self->dropTab(at);
        });
}

bool CustomQueryScreen::tabModified(int index) const {
    if (index < 0 || index >= m_tabs.size() || !m_tabs[index].document) return false;
    const QString now = m_tabs[index].document->toPlainText().trimmed();
    return !now.isEmpty() && now != m_tabs[index].savedText.trimmed();
}

QString CustomQueryScreen::tabQueryName(int index) const {
    const Tab &t = m_tabs[index];
    if (!t.savedName.isEmpty()) return t.savedName;
    return t.title == QLatin1String("Tab 1") ? QStringLiteral("My Query") : t.title;
}

bool CustomQueryScreen::hasUnsavedChanges() const {
    if (m_disposed) return false;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabModified(i)) return true;
    return false;
}

QString CustomQueryScreen::unsavedSummary() const {
    QStringList titles;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabModified(i)) titles << m_tabs[i].title;
    return tr_("unsaved_query_tab") + u' ' + titles.join(QStringLiteral(", "));
}

QFuture<bool> CustomQueryScreen::saveUnsavedChanges() {
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabModified(i) && !saveTabQuery(i)) return async::ready(false);
    return async::ready(true);
}

void CustomQueryScreen::discardUnsavedChanges() {
    for (Tab &t : m_tabs)
        if (t.document) t.savedText = t.document->toPlainText();
}

void CustomQueryScreen::dropTab(int index) {
    if (m_tabs.size() <= 1 || index < 0 || index >= m_tabs.size()) return;
    storeCaret();
    QTextDocument *doc = m_tabs[index].document;
    const bool shown = m_editor->document() == doc;
    if (shown) m_editor->setDocument(nullptr);
    m_tabs.removeAt(index);
    delete doc;
    // The tab before the closed one, whichever was active.
    m_active = qBound(0, index - 1, int(m_tabs.size()) - 1);
    showDocument();
    refresh();
}

void CustomQueryScreen::setActiveTab(int index) {
    if (index < 0 || index >= m_tabs.size() || index == m_active) return;
    storeCaret();
    m_active = index;
    showDocument();
    refresh();
}

void CustomQueryScreen::storeCaret() {
    if (m_active < 0 || m_active >= m_tabs.size() || m_editor->document() != m_tabs[m_active].document) return;
    const QTextCursor c = m_editor->textCursor();
    m_tabs[m_active].anchor = c.anchor();
    m_tabs[m_active].position = c.position();
}

void CustomQueryScreen::showDocument() {
    if (m_active < 0 || m_active >= m_tabs.size()) return;
    const Tab &tab = m_tabs[m_active];
    if (m_editor->document() != tab.document) {
        m_editor->setDocument(tab.document);
        QTextCursor c(tab.document);
        const int end = tab.document->characterCount() - 1;
        c.setPosition(qBound(0, tab.anchor, end));
        c.setPosition(qBound(0, tab.position, end), QTextCursor::KeepAnchor);
        m_editor->setTextCursor(c);
    }
}

CustomQueryScreen::Tab *CustomQueryScreen::tabById(const QString &id) {
    for (Tab &t : m_tabs)
        if (t.id == id) return &t;
    return nullptr;
}

bool CustomQueryScreen::activeRunning() const { return m_active < m_tabs.size() && m_tabs[m_active].running; }

// --- runs ---

QueryEditorView::ActiveTab CustomQueryScreen::activeTab() const {
    ActiveTab out;
    if (m_active >= m_tabs.size()) return out;
    out.id = m_tabs[m_active].id;
    out.text = m_tabs[m_active].document->toPlainText();
    const QTextCursor c = m_editor->textCursor();
    if (c.hasSelection()) {
        out.selectionStart = c.selectionStart();
        out.selectionEnd = c.selectionEnd();
    }
    return out;
}

QFuture<void> CustomQueryScreen::execute() {
    if (activeRunning()) return async::ready();
    return m_core->execute();
}

void CustomQueryScreen::cancelQuery() { m_core->cancelQuery(); }

void CustomQueryScreen::runStarted(const QString &tabId) {
    Tab *tab = tabById(tabId);
    if (!tab) return;
    tab->running = true;
    hideSuggestions();
    tab->rows.clear();
    tab->columns.clear();
    tab->error.reset();
    tab->message.reset();
    ++tab->serial;
    refresh();
}

void CustomQueryScreen::runFinished(const QString &tabId, const QueryOutcome &outcome) {
    if (m_disposed) return;
    Tab *tab = tabById(tabId);
    if (!tab) return; // closed meanwhile: the outcome has nowhere to show
    tab->running = false;
    tab->rows = outcome.rows;
    tab->columns = outcome.columns;
    tab->columnTypes = outcome.columnTypes;
    tab->error = outcome.error;
    tab->message = outcome.message;
    if (outcome.statementCount) tab->statementCount = *outcome.statementCount;
    ++tab->serial;
    refresh();
}

QFuture<std::optional<ParamAnswers>> CustomQueryScreen::promptParams(const QStringList &names) {
    return SqlEditorDialogs::promptParams(this, names);
}

QFuture<bool> CustomQueryScreen::confirmDanger(const QList<DangerItem> &items) {
    return SqlEditorDialogs::confirmDanger(this, items);
}

QFuture<bool> CustomQueryScreen::confirmProd(const QString &note, const QString &runText) {
    return SqlEditorDialogs::confirmProd(this, note, runText);
}

void CustomQueryScreen::showSnackBar(const QString &message, bool isError) {
    const auto &c = AppTheme::colors();
    FloatingMessage::show(this, message, 4000, isError ? c.error : c.surfaceContainerHigh);
}

void CustomQueryScreen::editorStateChanged() { refresh(); }

// --- editor actions ---

void CustomQueryScreen::replaceText(const QString &text) {
    // One edit, so Ctrl+Z brings the old text back.
    QTextCursor c(m_tabs[m_active].document);
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(text);
    c.endEditBlock();
    if (m_editor->document() == m_tabs[m_active].document) m_editor->setTextCursor(c);
}

void CustomQueryScreen::clearQuery() {
    replaceText(QString());
    Tab &tab = m_tabs[m_active];
    tab.rows.clear();
    tab.columns.clear();
    tab.error.reset();
    tab.message.reset();
    ++tab.serial;
    refresh();
}

void CustomQueryScreen::uppercaseQuery() {
    replaceText(SqlFormatterService::uppercaseKeywords(m_tabs[m_active].document->toPlainText()));
}

void CustomQueryScreen::formatQuery() {
    replaceText(SqlFormatterService::format(m_tabs[m_active].document->toPlainText()));
    showSnackBar(tr_("cq_sql_formatted"), false);
}

QFuture<void> CustomQueryScreen::openBuilder() {
    const QString schema = m_core->chosenDatabase().value_or(m_database.value_or(QString()));
    if (schema.isEmpty()) {
        showSnackBar(QStringLiteral("Pilih database/schema dulu untuk memakai Builder"), true);
        return async::ready();
    }
    const QString engine = m_core->engine();
    return m_core->activeSession()
        .then(this,
              [this, schema, engine](const std::shared_ptr<BaseSession> &session) {
                  return m_builder(session, schema, engine, m_tabs[m_active].document->toPlainText());
              })
        .unwrap()
        .then(this,
              [this](const std::optional<QString> &sql) {
                  if (!sql || sql->trimmed().isEmpty()) return;
                  QString current = m_tabs[m_active].document->toPlainText();
                  while (!current.isEmpty() && current.back().isSpace()) current.chop(1);
                  replaceText(current.isEmpty() ? *sql : current + QStringLiteral("\n\n") + *sql);
                  showSnackBar(QStringLiteral("Query dari Builder disisipkan ke editor"), false);
              })
        .onFailed(this, [this](const std::exception &e) { showSnackBar(QString::fromUtf8(e.what()), true); });
}

void CustomQueryScreen::exportResult(const QString &format) {
    const Tab &tab = m_tabs[m_active];
    if (tab.rows.isEmpty()) return;
    const bool csv = format == QLatin1String("csv");
    QApplication::clipboard()->setText(csv ? ResultExport::csv(tab.rows, tab.columns, tab.columnTypes) : ResultExport::json(tab.rows));
    showSnackBar(tr_("cq_result_copied_as") + u' ' + format.toUpper() + QStringLiteral(" (") + QString::number(tab.rows.size()) +
                     u' ' + tr_("cq_rows") + u')',
                 false);
}

void CustomQueryScreen::toggleSidePanel(const QString &panel) {
    m_sidePanel = m_sidePanel == panel ? QString() : panel;
    refreshSidePanel();
    refresh();
}

// --- leaving ---

bool CustomQueryScreen::closeNeedsQuestion() const { return m_core->leaveNeedsConfirmation(); }

QFuture<bool> CustomQueryScreen::confirmClose() {
    if (!m_core->leaveNeedsConfirmation()) return async::ready(true);
    auto promise = async::startedPromise<bool>();
    SqlEditorDialogs::confirmDiscardTx(this, QueryEditorCore::Texts::leaveReason)
        .then(this, [this, promise](bool yes) {
            if (!yes) {
                promise->addResult(false);
                promise->finish();
                return;
            }
            // The roll-back clears the open flag also when it fails; then the screen may go.
            async::ended(m_core->rollback()).then(this, [promise] {
                promise->addResult(true);
                promise->finish();
            });
        });
    return promise->future();
}

void CustomQueryScreen::requestLeave() {
    confirmClose().then(this, [this](bool go) {
        if (go) Q_EMIT backRequested();
    });
}

// --- keys ---

bool CustomQueryScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_editor && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool chord = key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::MetaModifier);
        const int k = key->key();
        const bool ours = chord && (k == Qt::Key_S || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_W || k == Qt::Key_T);
        if (!ours) {
            // The list's keys, before the field or a window shortcut takes them.
            const bool listKey = !chord && !m_suggestions.isEmpty() &&
                                 (k == Qt::Key_Down || k == Qt::Key_Up || k == Qt::Key_Return || k == Qt::Key_Tab ||
                                  k == Qt::Key_Escape);
            if (!listKey) return QWidget::eventFilter(watched, event);
            if (event->type() == QEvent::ShortcutOverride) {
                if (k == Qt::Key_Escape) event->accept();
                return false;
            }
            return handleSuggestionKey(key);
        }
        // Claim the chord before any window shortcut sees it.
        event->accept();
        if (event->type() == QEvent::ShortcutOverride) return true;
        if (k == Qt::Key_S)
            (void)saveCurrentQuery();
        else if (k == Qt::Key_Return || k == Qt::Key_Enter)
            (void)execute();
        else if (k == Qt::Key_W)
            closeTab(m_active);
        else
            addTab();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomQueryScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        if (m_grid) m_grid->restyle();
    }
}

// --- layout ---

void CustomQueryScreen::build() {
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!m_embedded) outer->addWidget(buildAppBar());
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);
    auto *mainBox = new QWidget;
    m_main = new QVBoxLayout(mainBox);
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(0);
    body->addWidget(mainBox, 1);
    m_main->addWidget(buildConnectionBar());
    if (m_embedded) m_main->addWidget(buildEmbeddedBar());
    m_tabRow = new QWidget;
    m_tabRow->setObjectName(QStringLiteral("cqTabBar"));
    m_tabRow->setFixedHeight(40);
    auto *tabRowLayout = new QHBoxLayout(m_tabRow);
    tabRowLayout->setContentsMargins(8, 0, 8, 0);
    tabRowLayout->setSpacing(2);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *tabsBox = new QWidget;
    auto *tabsRow = new QHBoxLayout(tabsBox);
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->setSpacing(4);
    auto *holder = new QWidget;
    m_tabLayout = new QHBoxLayout(holder);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    m_tabLayout->setSpacing(2);
    tabsRow->addWidget(holder);
    auto *add = barIcon(QStringLiteral("add"), c.onSurfaceVariant, tr_("cq_add_tab"), QStringLiteral("cqAddTab"), 18);
    connect(add, &QPushButton::clicked, this, &CustomQueryScreen::addTab);
    tabsRow->addWidget(add);
    tabsRow->addStretch(1);
    scroll->setWidget(tabsBox);
    scroll->setFixedHeight(40);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    tabRowLayout->addWidget(scroll, 1);
    m_main->addWidget(m_tabRow);
    m_main->addWidget(buildEditorPane());
    m_main->addWidget(buildToolbar());
    m_main->addWidget(buildResults(), 1);

    m_sidePanelBox = new QWidget;
    m_sidePanelBox->setObjectName(QStringLiteral("cqSidePanel"));
    m_sidePanelBox->setFixedWidth(kSidePanelWidth);
    m_sidePanelBox->setAttribute(Qt::WA_StyledBackground);
    m_sidePanelBox->setStyleSheet(QStringLiteral("#cqSidePanel { background: %1; border-left: 1px solid %2; }")
                                      .arg(css(c.surfaceContainerLow), css(c.outlineVariant)));
    auto *side = new QVBoxLayout(m_sidePanelBox);
    side->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_sidePanelBox);
}

QWidget *CustomQueryScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cqAppBar"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(2);
    auto *back = barIcon(QStringLiteral("arrow_back"), c.onSurface, QStringLiteral("Back"), QStringLiteral("cqBack"), 20);
    connect(back, &QPushButton::clicked, this, &CustomQueryScreen::requestLeave);
    row->addWidget(back);
    row->addSpacing(6);
    row->addWidget(Kit::label(tr_("cq_sql_console"), c.onSurface, Kit::pt(12), 700), 1);
    auto add = [&](const QString &icon, const QColor &color, const QString &tip, const QString &name, auto action, int size = 18) {
        QPushButton *b = barIcon(icon, color, tip, name, size);
        connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    add(QStringLiteral("bookmark_add"), c.onSurfaceVariant, tr_("cq_save_bookmark"), QStringLiteral("cqBookmark"),
        &CustomQueryScreen::saveBookmark);
    add(QStringLiteral("auto_fix_high"), c.onSurfaceVariant, tr_("cq_format_sql"), QStringLiteral("cqFormat"),
        &CustomQueryScreen::formatQuery);
    add(QStringLiteral("text_fields"), c.onSurfaceVariant, tr_("cq_uppercase_keywords"), QStringLiteral("cqUpper"),
        &CustomQueryScreen::uppercaseQuery);
    m_snippets = add(QStringLiteral("code"), c.onSurfaceVariant, tr_("cq_snippets"), QStringLiteral("cqSnippets"),
                     [this] { toggleSidePanel(QStringLiteral("snippet")); });
    m_history = add(QStringLiteral("history"), c.onSurfaceVariant, tr_("cq_history"), QStringLiteral("cqHistory"),
                    [this] { toggleSidePanel(QStringLiteral("history")); });
    add(QStringLiteral("account_tree"), c.onSurfaceVariant, kBuilderTip, QStringLiteral("cqBuilder"),
        [this] { (void)openBuilder(); });
    add(QStringLiteral("auto_awesome"), AccentColors::kViolet, kAiTip, QStringLiteral("cqAi"), [this] { (void)showAiMenu(); });
    m_runButtons << add(QStringLiteral("insights"), c.onSurfaceVariant, tr_("cq_explain_tooltip"), QStringLiteral("cqExplain"),
                        [this] { (void)explain(); });
    m_runButtons << add(QStringLiteral("account_tree"), AccentColors::kViolet, kPlanTip, QStringLiteral("cqPlan"),
                        [this] { (void)visualExplain(); });
    m_runButtons << add(QStringLiteral("play_arrow"), c.secondary, tr_("cq_run_tooltip"), QStringLiteral("cqRun"),
                        [this] { (void)execute(); }, 26);
    return bar;
}

QWidget *CustomQueryScreen::buildEmbeddedBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cqEmbeddedBar"));
    bar->setFixedHeight(38);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto add = [&](const QColor &color, const QString &icon, const QString &label, const QString &tip, const QString &name,
                   auto action) {
        QPushButton *b = embeddedButton(color, icon, label, tip, name);
        connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    m_runButtons << add(AccentColors::kGreen, QStringLiteral("play_arrow"), tr_("cq_run"), tr_("cq_run_tooltip"),
                        QStringLiteral("cqRun"), [this] { (void)execute(); });
    m_runButtons << add(AccentColors::kViolet, QStringLiteral("insights"), tr_("cq_explain"), tr_("cq_explain_tooltip"),
                        QStringLiteral("cqExplain"), [this] { (void)explain(); });
    m_runButtons << add(AccentColors::kViolet, QStringLiteral("account_tree"), QStringLiteral("Plan"), kPlanTip,
                        QStringLiteral("cqPlan"), [this] { (void)visualExplain(); });
    add(c.primary, QStringLiteral("view_quilt"), QStringLiteral("Builder"), kBuilderTip, QStringLiteral("cqBuilder"),
        [this] { (void)openBuilder(); });
    add(AccentColors::kViolet, QStringLiteral("auto_awesome"), QStringLiteral("AI"), kAiTip, QStringLiteral("cqAi"),
        [this] { (void)showAiMenu(); });
    add(c.primary, QStringLiteral("auto_fix_high"), tr_("cq_format"), tr_("cq_format_sql"), QStringLiteral("cqFormat"),
        &CustomQueryScreen::formatQuery);
    add(c.primary, QStringLiteral("text_fields"), QStringLiteral("AA"), tr_("cq_uppercase_keywords"), QStringLiteral("cqUpper"),
        &CustomQueryScreen::uppercaseQuery);
    add(c.secondary, QStringLiteral("bookmark_add"), tr_("cq_bookmark"), tr_("cq_save_bookmark"), QStringLiteral("cqBookmark"),
        &CustomQueryScreen::saveBookmark);
    row->addStretch(1);
    m_snippets = barIcon(QStringLiteral("code"), c.onSurfaceVariant, tr_("cq_snippets"), QStringLiteral("cqSnippets"), 16);
    connect(m_snippets, &QPushButton::clicked, this, [this] { toggleSidePanel(QStringLiteral("snippet")); });
    row->addWidget(m_snippets);
    m_history = barIcon(QStringLiteral("history"), c.onSurfaceVariant, tr_("cq_history"), QStringLiteral("cqHistory"), 16);
    connect(m_history, &QPushButton::clicked, this, [this] { toggleSidePanel(QStringLiteral("history")); });
    row->addWidget(m_history);
    return bar;
}

QWidget *CustomQueryScreen::buildEditorPane() {
    const auto &c = AppTheme::colors();
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("cqEditorPane"));
    auto *col = new QVBoxLayout(pane);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(0);
    m_target = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(8.5), 700);
    m_target->setObjectName(QStringLiteral("cqTarget"));
    m_target->setContentsMargins(kInsetX, 0, kInsetX, 0);
    col->addWidget(m_target);
    m_editor = new SqlEditorField;
    m_editor->setObjectName(QStringLiteral("cqEditor"));
    m_editor->setFont(QFont(AppTheme::robotoMonoFamily(), kEditorFontPt));
    m_editor->setPlaceholderText(kHint);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setTabChangesFocus(false);
    m_editor->document()->setDocumentMargin(0);
    const int line = qRound(QFontMetricsF(m_editor->font()).height() * kLineHeight);
    m_editor->setFixedHeight(kVisibleLines * line + 2 * kInsetY);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; }")
                                .arg(css(c.surface), css(c.onSurface)));
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &CustomQueryScreen::onTextChanged);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &CustomQueryScreen::onTextChanged);
    col->addWidget(m_editor);
    return pane;
}

QWidget *CustomQueryScreen::buildToolbar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cqToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    m_bookmarks = Kit::textButton(QString());
    m_bookmarks->setObjectName(QStringLiteral("cqBookmarks"));
    Kit::setButtonIcon(m_bookmarks, QStringLiteral("bookmarks"), c.primary, 14);
    connect(m_bookmarks, &QPushButton::clicked, this, &CustomQueryScreen::showBookmarkSheet);
    row->addWidget(m_bookmarks);
    m_readOnly = new SafetyChip;
    m_readOnly->setObjectName(QStringLiteral("cqReadOnly"));
    connect(m_readOnly, &SafetyChip::clicked, this, [this] { m_core->toggleReadOnly(); });
    row->addWidget(m_readOnly);
    m_transaction = new SafetyChip;
    m_transaction->setObjectName(QStringLiteral("cqTransaction"));
    connect(m_transaction, &SafetyChip::clicked, this, [this] { m_core->toggleTransaction(); });
    row->addWidget(m_transaction);
    m_txOpen = Kit::badge(SqlEditorChips::txOpenBadge, c.tertiary, Kit::pt(8.5), 700);
    m_txOpen->setObjectName(QStringLiteral("cqTxOpen"));
    row->addWidget(m_txOpen, 0, Qt::AlignVCenter);
    m_commit = new SafetyChip(SqlEditorChips::commit());
    m_commit->setObjectName(QStringLiteral("cqCommit"));
    connect(m_commit, &SafetyChip::clicked, this, [this] { (void)m_core->commit(); });
    row->addWidget(m_commit);
    m_rollback = new SafetyChip(SqlEditorChips::rollback());
    m_rollback->setObjectName(QStringLiteral("cqRollback"));
    connect(m_rollback, &SafetyChip::clicked, this, [this] { (void)m_core->rollback(); });
    row->addWidget(m_rollback);
    row->addStretch(1);
    m_chart = new SafetyChip({true, AccentColors::kViolet, QStringLiteral("bar_chart"), QStringLiteral("Chart"),
                              QStringLiteral("Visualisasikan hasil sebagai chart"), true});
    m_chart->setObjectName(QStringLiteral("cqChart"));
    connect(m_chart, &SafetyChip::clicked, this, [this] { (void)showResultChart(); });
    row->addWidget(m_chart);
    m_csv = exportChip(QStringLiteral("CSV"), QStringLiteral("grid_on"), QStringLiteral("cqCsv"));
    connect(m_csv, &SafetyChip::clicked, this, [this] { exportResult(QStringLiteral("csv")); });
    row->addWidget(m_csv);
    m_json = exportChip(QStringLiteral("JSON"), QStringLiteral("data_object"), QStringLiteral("cqJson"));
    connect(m_json, &SafetyChip::clicked, this, [this] { exportResult(QStringLiteral("json")); });
    row->addWidget(m_json);
    m_stmtBadge = Kit::badge(QString(), c.secondary, Kit::pt(8.5), 700);
    m_stmtBadge->setObjectName(QStringLiteral("cqStmtBadge"));
    m_stmtBadge->setToolTip(kStmtTip);
    row->addWidget(m_stmtBadge, 0, Qt::AlignVCenter);
    m_rowsBadge = Kit::badge(QString(), c.primary, Kit::pt(8.5), 700);
    m_rowsBadge->setObjectName(QStringLiteral("cqRowsBadge"));
    row->addWidget(m_rowsBadge, 0, Qt::AlignVCenter);
    auto *clear = Kit::textButton(tr_("cq_clear"));
    clear->setObjectName(QStringLiteral("cqClear"));
    Kit::setButtonIcon(clear, QStringLiteral("clear"), c.onSurfaceVariant, 14);
    connect(clear, &QPushButton::clicked, this, &CustomQueryScreen::clearQuery);
    row->addWidget(clear);
    return bar;
}

QWidget *CustomQueryScreen::buildResults() {
    const auto &c = AppTheme::colors();
    m_results = new QStackedWidget;
    m_results->setObjectName(QStringLiteral("cqResults"));

    auto *cancel = Kit::outlinedButton(c.error, QStringLiteral("stop"), tr_("cq_cancel_query"));
    cancel->setObjectName(QStringLiteral("cqCancel"));
    connect(cancel, &QPushButton::clicked, this, &CustomQueryScreen::cancelQuery);
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("cqProgress"));
    auto *pc = new QVBoxLayout(m_progress);
    pc->addStretch(1);
    pc->addWidget(new BusySpinner(28, c.primary), 0, Qt::AlignHCenter);
    pc->addSpacing(14);
    pc->addWidget(cancel, 0, Qt::AlignHCenter);
    pc->addStretch(1);
    m_results->addWidget(m_progress);

    m_errorPage = new QWidget;
    m_errorPage->setObjectName(QStringLiteral("cqError"));
    auto *ec = new QVBoxLayout(m_errorPage);
    ec->setContentsMargins(12, 12, 12, 12);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cqErrorBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#cqErrorBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(css(withOpacity(c.errorContainer, 0.30)), css(withOpacity(c.error, 0.30))));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    boxRow->setSpacing(10);
    boxRow->addWidget(Kit::iconLabel(QStringLiteral("error"), c.error, 18), 0, Qt::AlignTop);
    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("cqErrorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setFont(AppTheme::monospaceFont(12));
    m_errorText->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(css(c.onSurface)));
    boxRow->addWidget(m_errorText, 1);
    auto *errorScroll = new QScrollArea;
    errorScroll->setFrameShape(QFrame::NoFrame);
    errorScroll->setWidgetResizable(true);
    auto *errorInner = new QWidget;
    auto *ei = new QVBoxLayout(errorInner);
    ei->setContentsMargins(0, 0, 0, 0);
    ei->addWidget(box);
    ei->addStretch(1);
    errorScroll->setWidget(errorInner);
    ec->addWidget(errorScroll);
    m_results->addWidget(m_errorPage);

    m_grid = new QueryResultGrid;
    m_results->addWidget(m_grid);

    m_idle = centred(QStringLiteral("cqIdle"), Kit::iconLabel(QStringLiteral("table_chart"), c.onSurfaceVariant, 36),
                     Kit::label(tr_("cq_run_to_see_results"), c.onSurfaceVariant, Kit::pt(10)));
    m_results->addWidget(m_idle);

    auto *check = Kit::iconTile(QStringLiteral("check_circle"), c.secondary, 26, 52, 26);
    m_messageText = Kit::label(QString(), c.onSurface, Kit::pt(10.5), 500);
    m_messageText->setObjectName(QStringLiteral("cqMessageText"));
    m_messagePage = centred(QStringLiteral("cqMessage"), check, m_messageText);
    m_results->addWidget(m_messagePage);
    return m_results;
}

void CustomQueryScreen::rebuildTabBar() {
    const auto &c = AppTheme::colors();
    // A tab's own close mark may be what asked for this rebuild: its button goes later.
    Kit::clearLayout(m_tabLayout, Kit::ClearMode::Detach);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool active = i == m_active;
        auto *tab = new QPushButton;
        tab->setObjectName(QStringLiteral("cqTab"));
        tab->setProperty("index", i);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFixedHeight(36);
        tab->setStyleSheet(QStringLiteral("QPushButton#cqTab { background: %1; border: none; border-bottom: 2px solid %2;"
                                          " border-top-left-radius: 8px; border-top-right-radius: 8px; }")
                               .arg(active ? css(c.surfaceContainerHigh) : QStringLiteral("transparent"),
                                    active ? css(c.primary) : QStringLiteral("transparent")));
        auto *row = new QHBoxLayout(tab);
        row->setContentsMargins(12, 0, m_tabs.size() > 1 ? 4 : 12, 0);
        row->setSpacing(4);
        auto *title = Kit::label(m_tabs[i].title, active ? c.primary : c.onSurfaceVariant, Kit::pt(9.5), active ? 700 : 500);
        title->setObjectName(QStringLiteral("cqTabTitle"));
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(title);
        if (m_tabs.size() > 1) {
            auto *close = barIcon(QStringLiteral("close"), c.onSurfaceVariant, QString(), QStringLiteral("cqTabClose"), 12);
            close->setFixedSize(20, 20);
            connect(close, &QPushButton::clicked, this, [this, i] { closeTab(i); });
            row->addWidget(close);
        }
        tab->setMinimumWidth(row->sizeHint().width());
        connect(tab, &QPushButton::clicked, this, [this, i] { setActiveTab(i); });
        m_tabLayout->addWidget(tab);
    }
}

void CustomQueryScreen::refreshTarget() {
    const auto &c = AppTheme::colors();
    QColor color = c.onSurfaceVariant;
    QString text;
    if (const auto &picked = m_core->pickedProfile()) {
        const QString where = m_core->chosenDatabase() ? *m_core->chosenDatabase() : picked->host;
        text = QStringLiteral("TARGET: ") + where.toUpper();
        color = withOpacity(engineColor(picked->engine), 0.8);
    } else if (m_database && !m_database->isEmpty()) {
        text = QStringLiteral("CONTEXT: ") + m_database->toUpper();
    } else {
        text = QStringLiteral("RAW SQL");
    }
    m_target->setText(QStringLiteral("</>  ") + text);
    Kit::setTextColor(m_target, color);
}

void CustomQueryScreen::refreshToolbar() {
    if (m_tabs.isEmpty()) return;
    const Tab &tab = m_tabs[m_active];
    m_bookmarks->setText(tr_("cq_bookmarks") + QStringLiteral(" (") +
                         QString::number(stores<BookmarkProvider>().bookmarks().size()) + u')');
    m_readOnly->setSpec(SqlEditorChips::readOnly(*m_core));
    m_transaction->setSpec(SqlEditorChips::transaction(*m_core));
    const bool open = m_core->transactionOpen();
    m_txOpen->setVisible(open);
    m_commit->setVisible(open);
    m_rollback->setVisible(open);
    const bool rows = !tab.rows.isEmpty();
    m_chart->setVisible(rows);
    m_csv->setVisible(rows);
    m_json->setVisible(rows);
    m_stmtBadge->setVisible(rows && tab.statementCount > 1);
    m_stmtBadge->setText(QString::number(tab.statementCount) + QStringLiteral(" stmt"));
    m_rowsBadge->setVisible(rows);
    m_rowsBadge->setText(trCount_(tab.rows.size(), "cq_rows"));
}

void CustomQueryScreen::refreshResults() {
    const Tab &tab = m_tabs[m_active];
    if (tab.running) {
        m_results->setCurrentWidget(m_progress);
    } else if (tab.error) {
        m_errorText->setText(*tab.error);
        m_results->setCurrentWidget(m_errorPage);
    } else if (!tab.message && !tab.rows.isEmpty()) {
        if (m_gridTabId != tab.id || m_gridSerial != tab.serial) {
            m_grid->setResult(tab.rows, tab.columns);
            m_gridTabId = tab.id;
            m_gridSerial = tab.serial;
        }
        m_results->setCurrentWidget(m_grid);
    } else if (!tab.message) {
        m_results->setCurrentWidget(m_idle);
    } else {
        m_messageText->setText(*tab.message);
        m_results->setCurrentWidget(m_messagePage);
    }
    // A result not shown is not kept twice.
    if (m_results->currentWidget() != m_grid && !m_gridTabId.isEmpty()) {
        m_grid->setResult({}, {});
        m_gridTabId.clear();
    }
}

void CustomQueryScreen::refresh() {
    if (m_tabs.isEmpty() || m_disposed) return;
    const auto &c = AppTheme::colors();
    rebuildTabBar();
    refreshTarget();
    for (QPushButton *b : m_runButtons) b->setEnabled(!activeRunning());
    Kit::setButtonIcon(m_snippets, QStringLiteral("code"), m_sidePanel == QLatin1String("snippet") ? c.primary : c.onSurfaceVariant,
                       m_embedded ? 16 : 18);
    Kit::setButtonIcon(m_history, QStringLiteral("history"),
                       m_sidePanel == QLatin1String("history") ? c.primary : c.onSurfaceVariant, m_embedded ? 16 : 18);
    m_sidePanelBox->setVisible(!m_sidePanel.isEmpty());
    refreshConnectionBar();
    refreshToolbar();
    refreshResults();
}
