#include "presentation/screens/table_designer/table_designer_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QSyntaxHighlighter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/sql/table_catalog.h"
#include "presentation/screens/table_designer/table_designer_tabs.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

namespace DesignerPage {
enum { loading = 0, error = 1, mongo = 2, tabs = 3 };
}

} // namespace

namespace sql_highlight {

namespace {

// Colours line by line, so a preview of a wide table stays quick to set (formatting each match
// through its own cursor took a third of a second for 300 columns). A string literal may run
// over several lines (trigger bodies): the block state carries it.
class PreviewHighlighter : public QSyntaxHighlighter {
public:
    explicit PreviewHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {
        const auto &c = AppTheme::colors();
        m_base.setForeground(c.onSurface);
        m_keyword.setForeground(QColor(0x8B5CF6));
        m_keyword.setFontWeight(QFont::Bold);
        m_literal.setForeground(c.dark ? QColor(0x34D399) : QColor(0x059669));
    }

protected:
    void highlightBlock(const QString &text) override {
        static const QRegularExpression keywords(
            QStringLiteral(
                "\\b(ALTER|TABLE|ADD|DROP|COLUMN|MODIFY|PRIMARY KEY|INDEX|UNIQUE|FOREIGN KEY|REFERENCES|ON DELETE|ON UPDATE|"
                "COMMENT|CHARACTER SET|SET|NOT NULL|DEFAULT|AUTO_INCREMENT|CREATE|CONSTRAINT|"
                // the words of the statements written beyond MODIFY (renames, PostgreSQL forms, triggers)
                "CHANGE|RENAME|TYPE|USING|COLLATE|FULLTEXT|TRIGGER|FUNCTION)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        setFormat(0, int(text.size()), m_base);
        for (auto it = keywords.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_keyword);
        }
        bool inLiteral = previousBlockState() == 1;
        int start = 0;
        for (int i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (inLiteral && ch == QLatin1Char('\\')) {
                ++i;
            } else if (ch == QLatin1Char('\'')) {
                if (!inLiteral) {
                    inLiteral = true;
                    start = i;
                } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    ++i;
                } else {
                    setFormat(start, i - start + 1, m_literal);
                    inLiteral = false;
                }
            }
        }
        if (inLiteral) setFormat(start, int(text.size()) - start, m_literal);
        setCurrentBlockState(inLiteral ? 1 : 0);
    }

private:
    QTextCharFormat m_base, m_keyword, m_literal;
};

} // namespace

void apply(QPlainTextEdit *edit, const QString &sql) {
    if (!edit->document()->findChild<PreviewHighlighter *>()) new PreviewHighlighter(edit->document());
    edit->setPlainText(sql);
}

} // namespace sql_highlight

TableDesignerScreen::TableDesignerScreen(std::shared_ptr<BaseSession> session, QString database, QString table, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_database(std::move(database)), m_table(std::move(table)),
      m_dialect(m_session ? m_session->dialect() : SqlDialect::mySql) {
    setObjectName(QStringLiteral("tableDesignerScreen"));
    setAutoFillBackground(true);
    m_changes.database = m_database;
    m_changes.table = m_table;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());

    m_body = new QStackedWidget(this);
    m_body->addWidget(table_tools::loadingView(m_body));
    m_body->addWidget(buildError());
    m_body->addWidget(buildMongoNotSupported());

    m_tabs = new QTabWidget(m_body);
    m_tabs->setObjectName(QStringLiteral("designerTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->tabBar()->setUsesScrollButtons(true);
    DesignerContext ctx;
    ctx.changes = &m_changes;
    ctx.dialect = m_dialect;
    ctx.changed = [this] { notifyChanged(); };
    m_fieldsTab = new DesignerFieldsTab(ctx, typesForEngine(), m_tabs);
    m_indexesTab = new DesignerIndexesTab(ctx, m_tabs);
    m_fkTab = new DesignerForeignKeysTab(ctx, m_session, m_database, {}, m_tabs);
    m_triggersTab = new DesignerTriggersTab(ctx, m_tabs);
    m_tabs->addTab(m_fieldsTab, QStringLiteral("FIELDS"));
    m_tabs->addTab(m_indexesTab, QStringLiteral("INDEXES"));
    m_tabs->addTab(m_fkTab, QStringLiteral("FOREIGN KEYS"));
    m_tabs->addTab(m_triggersTab, QStringLiteral("TRIGGERS"));
    m_tabs->addTab(buildCommentTab(), QStringLiteral("COMMENT"));
    m_tabs->addTab(buildPreviewTab(), QStringLiteral("SQL PREVIEW"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { refreshPreview(); });
    m_body->addWidget(m_tabs);
    root->addWidget(m_body, 1);

    refreshBody();
    loadAll();
}

TableDesignerScreen::~TableDesignerScreen() = default;

bool TableDesignerScreen::isSchemaless() const { return m_dialect == SqlDialect::noSql; }

QStringList TableDesignerScreen::typesForEngine() const {
    if (m_dialect == SqlDialect::postgreSql) return table_ddl::postgresTypes();
    if (m_dialect == SqlDialect::sqlite) return table_ddl::sqliteTypes();
    return table_ddl::mySqlTypes();
}

void TableDesignerScreen::showSnack(const QString &text, bool error, int durationMs) {
    // The designer's outcomes: red for a failure, green otherwise.
    FloatingMessage::show(this, text, durationMs, error ? AppTheme::colors().error : QColor(0x16A34A));
}

// ---------------------------------------------------------------- layout

QWidget *TableDesignerScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("designerAppBar"));
    QHBoxLayout *row = table_tools::appBar(bar, 58, QStringLiteral("designerBack"), [this] { goBack(); });
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::label(m_table, c.onSurface, Kit::pt(11.5), 700, bar));
    auto *sub = new QHBoxLayout;
    QColor engineColor = m_dialect == SqlDialect::postgreSql ? QColor(0x336791)
                         : m_dialect == SqlDialect::noSql    ? QColor(0x47A248)
                                                             : QColor(0x00897B);
    if (c.dark) engineColor = engineColor.lighter(170); // PostgreSQL's blue is unreadable on the dark bar

    auto *badge = new QLabel(dialectName(m_dialect).toUpper(), bar);
    badge->setObjectName(QStringLiteral("engineBadge"));
    badge->setStyleSheet(
        QStringLiteral(
            "QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 6px; font-size: 7.5pt; font-weight: 700; }")
            .arg(AppTheme::css(engineColor), AppTheme::css(AppTheme::withOpacity(engineColor, 0.14))));
    sub->addWidget(badge);
    sub->addWidget(Kit::label(QStringLiteral("TABLE DESIGNER"), c.primary, Kit::pt(7.5), 700, bar));
    sub->addStretch(1);
    titles->addLayout(sub);
    row->addLayout(titles);
    row->addStretch(1);
    m_refreshButton = new QToolButton(bar);
    m_refreshButton->setObjectName(QStringLiteral("designerRefresh"));
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setToolTip(QStringLiteral("Refresh"));
    m_refreshButton->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), c.onSurface, 20));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { loadAll(); });
    row->addWidget(m_refreshButton);
    m_saveButton = new QPushButton(QStringLiteral("Save"), bar);
    m_saveButton->setObjectName(QStringLiteral("designerSave"));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveAll(); });
    row->addWidget(m_saveButton);
    return bar;
}

void TableDesignerScreen::refreshAppBar() {
    const auto &c = AppTheme::colors();
    const bool pending = hasPendingChanges();
    m_refreshButton->setEnabled(!m_saving);
    m_saveButton->setEnabled(!m_saving && pending);
    const QColor bg = pending ? c.primary : c.surfaceContainerHigh;
    const QColor fg = pending ? c.onPrimary : c.onSurfaceVariant;
    m_saveButton->setIcon(MaterialIcons::icon(m_saving ? QStringLiteral("hourglass_top") : QStringLiteral("save"), fg, 16));
    m_saveButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 7px 16px; font-weight: 600; }")
            .arg(AppTheme::css(bg), AppTheme::css(fg)));
}

QWidget *TableDesignerScreen::buildError() {
    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("designerErrorText"));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = table_tools::outlinedButton(QStringLiteral("refresh"), tr_("tdesign_retry"), nullptr);
    retry->setObjectName(QStringLiteral("designerRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { loadAll(); });
    return table_tools::statusView(this, QStringLiteral("error_outline"), AppTheme::colors().error, m_errorText, retry);
}

QWidget *TableDesignerScreen::buildMongoNotSupported() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    l->addStretch(1);
    auto *icon = new QLabel(w);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("info_outline"), c.primary, 40, w->devicePixelRatioF()));
    l->addWidget(icon, 0, Qt::AlignCenter);
    auto *title = Kit::label(tr_("tdesign_mongo_not_supported"), c.onSurface, Kit::pt(11.5), 700, w);
    title->setObjectName(QStringLiteral("mongoNotice"));
    l->addWidget(title, 0, Qt::AlignCenter);
    auto *desc = Kit::label(tr_("tdesign_mongo_schemaless_desc"), c.onSurfaceVariant, Kit::pt(9.5), 400, w);
    desc->setAlignment(Qt::AlignCenter);
    l->addWidget(desc, 0, Qt::AlignCenter);
    l->addStretch(1);
    return w;
}

QWidget *TableDesignerScreen::buildCommentTab() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("designerCommentTab"));
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(16, 14, 16, 14);
    auto *label = Kit::label(QStringLiteral("TABLE COMMENT"), c.onSurfaceVariant, Kit::pt(8), 700, w);
    l->addWidget(label);
    m_comment = new QPlainTextEdit(w);
    m_comment->setObjectName(QStringLiteral("designerComment"));
    m_comment->setPlaceholderText(tr_("tdesign_comment_hint"));
    m_comment->setMaximumHeight(QFontMetrics(m_comment->font()).lineSpacing() * 5 + 16);
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_comment->property("loading").toBool()) return;
        setComment(m_comment->toPlainText());
    });
    l->addWidget(m_comment);
    auto *note = Kit::label(tr_("tdesign_comment_save_note"), c.onSurfaceVariant, Kit::pt(8.5), 400, w);
    QFont nf = note->font();
    nf.setItalic(true);
    note->setFont(nf);
    l->addWidget(note);
    if (m_dialect == SqlDialect::sqlite) {
        m_comment->setEnabled(false);
        l->addWidget(Kit::label(QStringLiteral("SQLite has no table comments."), c.error, Kit::pt(9), 500, w));
    }
    l->addStretch(1);
    return w;
}

QWidget *TableDesignerScreen::buildPreviewTab() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("designerPreviewTab"));
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(14, 10, 14, 10);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("Generated DDL"), c.onSurface, Kit::pt(10), 700, w));
    head->addStretch(1);
    m_copySql = table_tools::outlinedButton(QStringLiteral("content_copy"), QStringLiteral("Copy SQL"), w);
    m_copySql->setObjectName(QStringLiteral("copySql"));
    connect(m_copySql, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(previewText());
        showSnack(tr_("tdesign_sql_copied"), false, 1000);
    });
    head->addWidget(m_copySql);
    l->addLayout(head);
    m_unsupported = new QLabel(w);
    m_unsupported->setObjectName(QStringLiteral("designerUnsupported"));
    m_unsupported->setWordWrap(true);
    m_unsupported->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 8px; }")
                                     .arg(AppTheme::css(c.error), AppTheme::css(AppTheme::withOpacity(c.error, 0.08))));
    m_unsupported->hide();
    l->addWidget(m_unsupported);
    m_previewEmpty = designer_ui::emptyState(tr_("tdesign_no_changes_yet"), QStringLiteral("code"), w);
    l->addWidget(m_previewEmpty, 1);
    m_preview = new QPlainTextEdit(w);
    m_preview->setObjectName(QStringLiteral("designerPreview"));
    m_preview->setReadOnly(true);
    m_preview->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont mono = AppTheme::monospaceFont(10.5);
    m_preview->setFont(mono);
    m_preview->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border-radius: 10px; padding: 8px; }")
                                 .arg(AppTheme::css(c.surfaceContainerLow)));
    l->addWidget(m_preview, 1);
    return w;
}

void TableDesignerScreen::refreshBody() {
    if (m_loading)
        m_body->setCurrentIndex(DesignerPage::loading);
    else if (m_error) {
        m_errorText->setText(*m_error);
        m_body->setCurrentIndex(DesignerPage::error);
    } else if (isSchemaless()) {
        m_body->setCurrentIndex(DesignerPage::mongo);
    } else {
        m_body->setCurrentIndex(DesignerPage::tabs);
    }
    refreshAppBar();
    refreshPreview();
}

void TableDesignerScreen::refreshPreview() {
    if (!m_preview) return;
    const DdlScript script = generateSql();
    const QString text = script.text(m_dialect);
    const bool empty = text.isEmpty();
    m_previewEmpty->setVisible(empty && script.unsupported.isEmpty());
    m_preview->setVisible(!empty);
    m_copySql->setVisible(!empty);
    m_unsupported->setVisible(!script.unsupported.isEmpty());
    m_unsupported->setText(QStringLiteral("Not possible on this engine:\n• ") + script.unsupported.join(QStringLiteral("\n• ")));
    // The text is set while the tab is shown (switching to it refreshes); a keystroke in
    // another tab of a wide table then costs no preview layout.
    if (m_tabs->currentWidget() == m_preview->parentWidget() && m_preview->toPlainText() != text)
        sql_highlight::apply(m_preview, text);
}

void TableDesignerScreen::notifyChanged() {
    refreshAppBar();
    refreshPreview();
}

void TableDesignerScreen::setComment(const QString &text) {
    m_changes.tableComment = text;
    m_changes.commentChanged = true;
    if (m_comment && m_comment->toPlainText() != text) {
        m_comment->setProperty("loading", true); // the field follows; no second round
        m_comment->setPlainText(text);
        m_comment->setProperty("loading", false);
    }
    notifyChanged();
}

// ---------------------------------------------------------------- state

bool TableDesignerScreen::hasPendingChanges() const {
    const DesignerChanges &c = m_changes;
    return !c.modified.isEmpty() || !c.dropped.isEmpty() || !c.added.isEmpty() || !c.addedIndexes.isEmpty() ||
           !c.droppedIndexes.isEmpty() || !c.addedForeignKeys.isEmpty() || !c.droppedForeignKeys.isEmpty() ||
           !c.addedTriggers.isEmpty() || !c.droppedTriggers.isEmpty() || c.commentChanged;
}

void TableDesignerScreen::goBack() {
    Unsaved::Question q;
    q.message = tr_("unsaved_designer_message");
    q.saveLabel = tr_("td_save_and_exit");
    Unsaved::settle(this, {QPointer<QWidget>(this)}, q).then(this, [this](bool leave) {
        if (leave) Q_EMIT backRequested();
    });
}

QString TableDesignerScreen::unsavedSummary() const {
    return tr_("unsaved_structure_of") + u' ' + (m_database.isEmpty() ? m_table : m_database + u'.' + m_table);
}

QFuture<bool> TableDesignerScreen::saveUnsavedChanges() {
    return saveAll().then(this, [this] { return !hasPendingChanges(); });
}

void TableDesignerScreen::discardUnsavedChanges() {
    m_changes.clearEdits();
    // The fields were edited in place: the table as the server has it puts them back.
    loadAll();
}

DdlScript TableDesignerScreen::generateSql() const { return table_ddl::generate(m_changes, m_dialect); }

QString TableDesignerScreen::previewText() const { return generateSql().text(m_dialect); }

// ---------------------------------------------------------------- loading

QFuture<void> TableDesignerScreen::loadAll() {
    m_loading = true;
    m_error.reset();
    refreshBody();
    auto promise = async::startedPromise();
    QFuture<void> done = promise->future();
    struct Loaded {
        Rows schema, indexes, fks, triggers, tables, columnInfo, constraints, checks;
        QString comment;
    };
    auto got = std::make_shared<Loaded>();
    auto fail = [this, promise](const QString &error) {
        m_error = error;
        m_loading = false;
        refreshBody();
        Q_EMIT loaded();
        promise->finish();
    };
    const table_catalog::Statements catalogSql = table_catalog::statements(m_dialect, m_database, m_table);
    const QString infoSql = catalogSql.columns, constraintSql = catalogSql.constraints, checkSql = catalogSql.checks;
    // The session calls in turn, each awaited before the next; the catalogue additions after
    // them may fail without failing the load.
    auto s = m_session;
    const QString db = m_database, t = m_table;
    QList<std::function<QFuture<void>()>> steps = {
        [s, db, t, got] { return s->getTableSchema(db, t).then([got](const Rows &r) { got->schema = r; }); },
        [s, db, t, got] { return s->getTableIndexes(db, t).then([got](const Rows &r) { got->indexes = r; }); },
        [s, db, t, got] { return s->getForeignKeys(db, t).then([got](const Rows &r) { got->fks = r; }); },
        [s, db, t, got] { return s->getTriggers(db, t).then([got](const Rows &r) { got->triggers = r; }); },
        [s, db, t, got] { return s->getTableComment(db, t).then([got](const QString &r) { got->comment = r; }); },
        [s, db, got] { return s->getTables(db).then([got](const Rows &r) { got->tables = r; }); },
    };
    const int required = int(steps.size());
    if (!infoSql.isEmpty())
        steps <<
            [s, db, infoSql, got] { return s->queryDataIn(db, infoSql).then([got](const Rows &r) { got->columnInfo = r; }); };
    if (!constraintSql.isEmpty())
        steps << [s, db, constraintSql, got] {
            return s->queryDataIn(db, constraintSql).then([got](const Rows &r) { got->constraints = r; });
        };
    if (!checkSql.isEmpty())
        steps << [s, db, checkSql, got] { return s->queryDataIn(db, checkSql).then([got](const Rows &r) { got->checks = r; }); };
    auto failedStep = std::make_shared<bool>(false);
    table_tools::runInTurn(
        this, int(steps.size()),
        [this, steps, required, fail, failedStep](int i, std::function<void()> next) {
            if (*failedStep) return next();
            table_tools::onSettled(this, steps[i](), next, [i, required, next, fail, failedStep](const QString &error) {
                if (i < required) {
                    *failedStep = true;
                    fail(error);
                }
                next();
            });
        },
        [this, got, promise, failedStep] {
            if (*failedStep) return;
            applyLoad(got->schema, got->indexes, got->fks, got->triggers, got->comment, got->tables, got->columnInfo,
                      got->constraints, got->checks);
            promise->finish();
        });
    return done;
}

void TableDesignerScreen::applyLoad(const Rows &schema, const Rows &indexes, const Rows &fks, const Rows &triggers,
                                    const QString &comment, const Rows &tables, const Rows &columnInfo, const Rows &constraints,
                                    const Rows &checks) {
    const table_catalog::Details details = table_catalog::read(m_dialect, columnInfo, constraints, indexes, checks);
    DesignerChanges &c = m_changes;
    c.fields.clear();
    for (const Row &r : schema)
        c.fields << std::make_shared<FieldRow>(
            FieldRow::fromMap(r, m_dialect, details.columns.value(r.text(catalog::ColumnRow::Field))));
    c.existingIndexes = indexes;
    c.existingForeignKeys = table_ddl::mergeForeignKeys(fks);
    c.existingTriggers.clear();
    for (const Row &r : triggers) c.existingTriggers << (m_dialect == SqlDialect::sqlite ? table_ddl::sqliteTriggerRow(r) : r);
    c.tableComment = comment;
    c.primaryIndexNames = details.primaryIndexNames;
    c.constraintIndexNames = details.constraintIndexNames;
    m_allTables.clear();
    for (const Row &r : tables)
        if (const QString name = r.text(catalog::TableRow::name); !name.isEmpty()) m_allTables << name;
    c.clearEdits();
    m_loading = false;
    m_fieldsTab->rebuild();
    m_indexesTab->cancel();
    m_fkTab->setTables(m_allTables);
    m_fkTab->cancel();
    m_triggersTab->rebuild();
    m_comment->setProperty("loading", true);
    m_comment->setPlainText(comment);
    m_comment->setProperty("loading", false);
    refreshBody();
    Q_EMIT loaded();
}

// ---------------------------------------------------------------- saving

QFuture<bool> TableDesignerScreen::confirmDrop() {
    const auto &c = AppTheme::colors();
    table_tools::ConfirmSpec spec;
    spec.objectName = QStringLiteral("designerConfirmDrop");
    spec.iconName = QStringLiteral("warning_amber");
    spec.iconColor = c.error;
    spec.title = tr_("tdesign_confirm_changes");
    spec.text = tr_("tdesign_permanent_changes_warning");
    spec.cancelText = tr_("tdesign_cancel");
    spec.confirmText = tr_("tdesign_yes_save");
    spec.danger = true;
    return table_tools::confirm(this, spec);
}

QFuture<void> TableDesignerScreen::saveAll() {
    auto promise = async::startedPromise();
    QFuture<void> done = promise->future();
    const DdlScript script = generateSql();
    if (!script.unsupported.isEmpty()) {
        showSnack(QStringLiteral("Not possible on this engine: ") + script.unsupported.join(QStringLiteral("; ")), true, 5000);
        promise->finish();
        return done;
    }
    if (script.isEmpty()) {
        showSnack(tr_("tdesign_no_changes_to_save"), false);
        promise->finish();
        return done;
    }
    auto run = [this, script, promise] {
        m_saving = true;
        refreshAppBar();
        table_tools::onSettled(
            this, runStatements(script),
            [this, promise] {
                showSnack(tr_("tdesign_saved_table_updated"), false);
                table_tools::onSettled(
                    this, loadAll(),
                    [this, promise] {
                        m_saving = false;
                        refreshAppBar();
                        Q_EMIT saveFinished();
                        promise->finish();
                    },
                    [this, promise](const QString &) {
                        m_saving = false;
                        refreshAppBar();
                        Q_EMIT saveFinished();
                        promise->finish();
                    });
            },
            [this, promise](const QString &error) {
                showSnack(QStringLiteral("Error: ") + error, true, 8000);
                m_saving = false;
                refreshAppBar();
                Q_EMIT saveFinished();
                promise->finish();
            });
    };
    if (!m_changes.dropped.isEmpty() || !m_changes.droppedForeignKeys.isEmpty()) {
        table_tools::onSettled(
            this, confirmDrop(),
            [run, promise](bool yes) {
                if (yes)
                    run();
                else
                    promise->finish();
            },
            [promise](const QString &) { promise->finish(); });
    } else {
        run();
    }
    return done;
}

// Runs the statements as one script on the session (one job: nothing of another tab's runs in
// between). Where the engine has transactional DDL a failure undoes them all; otherwise a
// failure puts back the indexes, foreign keys and triggers already dropped, and names the
// statements that could not be.
QFuture<void> TableDesignerScreen::runStatements(const DdlScript &script) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QList<ScriptStatement> statements;
    for (const DdlStatement &s : script.statements) statements << ScriptStatement{s.sql, s.restore};
    // PostgreSQL in browse-all mode runs a database's statements on that database's connection.
    table_tools::onSettled(
        this, m_session->runScript(statements, m_database),
        [this, promise](const ScriptOutcome &outcome) {
            if (outcome.ok()) {
                promise->finish();
                return;
            }
            QString text = outcome.error;
            if (outcome.rolledBack) text += QStringLiteral(" — rolled back, the table is unchanged");
            if (!outcome.restored.isEmpty())
                text += QStringLiteral(" — %1 dropped object(s) put back").arg(outcome.restored.size());
            if (!outcome.failedRestores.isEmpty()) {
                text +=
                    QStringLiteral(" — to put back what was dropped, run: ") + outcome.failedRestores.join(QStringLiteral("; "));
                showRestoreDialog(outcome.error, outcome.failedRestores);
            }
            promise->setException(AppException(text));
            promise->finish();
        },
        [promise](const QString &error) {
            promise->setException(AppException(error));
            promise->finish();
        });
    return done;
}

// The restore statements that failed, to run by hand; Copy puts them on the clipboard.
void TableDesignerScreen::showRestoreDialog(const QString &error, const QStringList &restores) {
    const QString script = restores.join(QStringLiteral(";\n")) + QLatin1Char(';');
    auto *box = new QPlainTextEdit(script);
    box->setObjectName(QStringLiteral("restoreStatements"));
    box->setReadOnly(true);
    box->setFont(AppTheme::monospaceFont(9.5));
    table_tools::ConfirmSpec spec;
    spec.objectName = QStringLiteral("designerRestoreDialog");
    spec.iconName = QStringLiteral("warning_amber");
    spec.iconColor = AppTheme::colors().error;
    spec.title = QStringLiteral("Error: ") + error;
    spec.text = QStringLiteral("These objects were dropped and could not be created again. Run these statements to "
                               "put them back:");
    spec.extra = box;
    spec.cancelText = tr_("td_close");
    spec.confirmText = tr_("td_copy");
    table_tools::onSettled(
        this, table_tools::confirm(this, spec),
        [script](bool copy) {
            if (copy) QGuiApplication::clipboard()->setText(script);
        },
        [](const QString &) {});
}
