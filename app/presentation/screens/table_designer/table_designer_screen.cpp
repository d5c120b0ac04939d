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
#include "domain/services/db/sql/table_data_sql.h"
#include "presentation/screens/table_designer/table_designer_tabs.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

// The designer writes the dialect of the session's class; the engine text decides only the
// badge and the type list, and SQLite has a list of its own.
SqlDialect designerDialect(const BaseSession *session) {
    if (isPostgresSession(session)) return SqlDialect::postgreSql;
    if (isSqliteSession(session)) return SqlDialect::sqlite;
    return SqlDialect::mySql;
}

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

TableDesignerScreen::TableDesignerScreen(std::shared_ptr<BaseSession> session, QString database, QString table, QString engine,
                                         QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_database(std::move(database)), m_table(std::move(table)),
      m_engine(std::move(engine)), m_dialect(designerDialect(m_session.get())) {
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

bool TableDesignerScreen::isSchemaless() const {
    // The explorer names every session other than the MySQL and PostgreSQL ones "MongoDB";
    // an SQLite session has columns to design all the same.
    return m_engine == QLatin1String("MongoDB") && !isSqliteSession(m_session.get()) && !isMySqlSession(m_session.get()) &&
           !isPostgresSession(m_session.get());
}

QStringList TableDesignerScreen::typesForEngine() const {
    if (m_engine == QLatin1String("PostgreSQL") || m_engine == QLatin1String("CockroachDB") ||
        m_engine == QLatin1String("Supabase") || m_dialect == SqlDialect::postgreSql)
        return table_ddl::postgresTypes();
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
    QHBoxLayout *row = table_tools::appBar(bar, 58, QStringLiteral("designerBack"), [this] { Q_EMIT backRequested(); });
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::label(m_table, c.onSurface, Kit::pt(11.5), 700, bar));
    auto *sub = new QHBoxLayout;
    QColor engineColor = m_engine == QLatin1String("PostgreSQL") ? QColor(0x336791)
                         : m_engine == QLatin1String("MongoDB")  ? QColor(0x47A248)
                                                                 : QColor(0x00897B);
    if (c.dark) engineColor = engineColor.lighter(170); // PostgreSQL's blue is unreadable on the dark bar

    // The explorer names every session it has no designer engine for "MongoDB", SQLite included.
    auto *badge = new QLabel(m_dialect == SqlDialect::sqlite ? QStringLiteral("SQLITE") : m_engine.toUpper(), bar);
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
        Rows schema, indexes, fks, triggers, tables, columnInfo, constraints;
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
    const QString schema = table_ddl::schemaOf(m_database, m_table);
    const QString bare = table_ddl::bareTable(m_table);
    QString infoSql, constraintSql;
    if (m_dialect == SqlDialect::mySql) {
        infoSql =
            QStringLiteral("SELECT VERSION() AS v, COLUMN_NAME, COLUMN_DEFAULT, COLUMN_COMMENT, GENERATION_EXPRESSION, EXTRA, "
                           "CHARACTER_SET_NAME, COLLATION_NAME, (SELECT TABLE_COLLATION FROM information_schema.TABLES t WHERE "
                           "t.TABLE_SCHEMA = %1 AND t.TABLE_NAME = %2) AS TABLE_COLLATION FROM information_schema.COLUMNS WHERE "
                           "TABLE_SCHEMA = %1 AND TABLE_NAME = %2 ORDER BY ORDINAL_POSITION")
                .arg(table_ddl::stringLiteral(m_database, m_dialect), table_ddl::stringLiteral(m_table, m_dialect));
    } else if (m_dialect == SqlDialect::postgreSql) {
        QString where = QStringLiteral("n.nspname = %1 AND c.relname = %2")
                            .arg(table_ddl::stringLiteral(schema, m_dialect), table_ddl::stringLiteral(bare, m_dialect));
        // Browse-all mode ("schema.table" of the database `m_database`): these queries run on that
        // database's connection; should they ever reach another database holding a table of that
        // name, they find nothing rather than that table's types and comments.
        if (m_table.contains(QLatin1Char('.')))
            where += QStringLiteral(" AND current_database() = %1").arg(table_ddl::stringLiteral(m_database, m_dialect));
        infoSql = QStringLiteral(
                      "SELECT a.attname AS name, format_type(a.atttypid, a.atttypmod) AS type, col_description(a.attrelid, "
                      "a.attnum) AS comment FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON "
                      "n.oid = c.relnamespace WHERE ") +
                  where + QStringLiteral(" AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
        constraintSql =
            QStringLiteral("SELECT con.conname AS name, con.contype AS kind FROM pg_constraint con JOIN pg_class c ON c.oid = "
                           "con.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE ") +
            where + QStringLiteral(" AND con.contype IN ('p', 'u')");
    }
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
                      got->constraints);
            promise->finish();
        });
    return done;
}

void TableDesignerScreen::applyLoad(const Rows &schema, const Rows &indexes, const Rows &fks, const Rows &triggers,
                                    const QString &comment, const Rows &tables, const Rows &columnInfo, const Rows &constraints) {
    QHash<QString, FieldInfo> info;
    for (const Row &r : columnInfo) {
        FieldInfo i;
        if (m_dialect == SqlDialect::mySql) {
            const bool mariadb = r.text(QStringLiteral("v")).contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
            const QString extra = r.text(QStringLiteral("EXTRA"));
            i.comment = r.text(QStringLiteral("COLUMN_COMMENT"));
            if (r.isNull(QStringLiteral("COLUMN_DEFAULT"))) {
                i.defaultSql = QString();
            } else {
                const QString d = r.text(QStringLiteral("COLUMN_DEFAULT"));
                // MariaDB reports defaults as SQL (literals quoted); MySQL reports a literal's
                // bare text and marks expressions with DEFAULT_GENERATED.
                if (mariadb)
                    i.defaultSql = d;
                else if (extra.contains(QLatin1String("DEFAULT_GENERATED"), Qt::CaseInsensitive))
                    i.defaultSql = table_ddl::defaultSql(d, m_dialect) == d ? d : QStringLiteral("(") + d + QLatin1Char(')');
                else
                    i.defaultSql = table_ddl::stringLiteral(d, m_dialect);
            }
            i.generationExpression =
                r.isNull(QStringLiteral("GENERATION_EXPRESSION")) ? QString() : r.text(QStringLiteral("GENERATION_EXPRESSION"));
            i.generatedStored = extra.contains(QLatin1String("STORED"), Qt::CaseInsensitive);
            // Only a collation other than the table's needs naming: MODIFY gives the table's.
            const QString collation =
                r.isNull(QStringLiteral("COLLATION_NAME")) ? QString() : r.text(QStringLiteral("COLLATION_NAME"));
            if (collation != r.text(QStringLiteral("TABLE_COLLATION"))) {
                i.collation = collation;
                i.characterSet =
                    r.isNull(QStringLiteral("CHARACTER_SET_NAME")) ? QString() : r.text(QStringLiteral("CHARACTER_SET_NAME"));
            }
            info.insert(r.text(QStringLiteral("COLUMN_NAME")), i);
        } else if (m_dialect == SqlDialect::postgreSql) {
            i.comment = r.isNull(QStringLiteral("comment")) ? QString() : r.text(QStringLiteral("comment"));
            i.formattedType = r.text(QStringLiteral("type"));
            info.insert(r.text(QStringLiteral("name")), i);
        }
    }
    DesignerChanges &c = m_changes;
    c.fields.clear();
    for (const Row &r : schema) {
        const QString name =
            r.contains(QStringLiteral("Field")) ? r.text(QStringLiteral("Field")) : r.text(QStringLiteral("column_name"));
        c.fields << std::make_shared<FieldRow>(FieldRow::fromMap(r, m_dialect, info.value(name)));
    }
    c.existingIndexes = indexes;
    c.existingForeignKeys = table_ddl::mergeForeignKeys(fks);
    c.existingTriggers.clear();
    for (const Row &r : triggers) c.existingTriggers << (m_dialect == SqlDialect::sqlite ? table_ddl::sqliteTriggerRow(r) : r);
    c.tableComment = comment;
    c.primaryIndexNames.clear();
    c.constraintIndexNames.clear();
    if (m_dialect == SqlDialect::mySql) c.primaryIndexNames << QStringLiteral("PRIMARY");
    for (const Row &r : constraints) {
        c.constraintIndexNames << r.text(QStringLiteral("name"));
        if (r.text(QStringLiteral("kind")) == QLatin1String("p")) c.primaryIndexNames << r.text(QStringLiteral("name"));
    }
    if (m_dialect == SqlDialect::sqlite)
        for (const Row &r : indexes)
            if (r.text(QStringLiteral("Key_name")).startsWith(QLatin1String("sqlite_autoindex_")))
                c.primaryIndexNames << r.text(QStringLiteral("Key_name"));
    m_allTables.clear();
    for (const Row &r : tables) {
        QString key;
        for (const QString &k : r.columns())
            if (k.toLower().contains(QLatin1String("table")) || k.toLower() == QLatin1String("name")) {
                key = k;
                break;
            }
        if (key.isEmpty() && !r.isEmpty()) key = r.columns().first();
        const QString name = key.isEmpty() ? QString() : r.text(key);
        if (!name.isEmpty()) m_allTables << name;
    }
    c.modified.clear();
    c.dropped.clear();
    c.added.clear();
    c.addedIndexes.clear();
    c.droppedIndexes.clear();
    c.addedForeignKeys.clear();
    c.droppedForeignKeys.clear();
    c.addedTriggers.clear();
    c.droppedTriggers.clear();
    c.commentChanged = false;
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

// Sends the statements one by one. Where the engine has transactional DDL they run inside
// one transaction and a failure undoes them all; otherwise a failure puts back the indexes,
// foreign keys and triggers already dropped, and names the statements that could not be.
QFuture<void> TableDesignerScreen::runStatements(const DdlScript &script) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    QList<DdlStatement> list = script.statements;
    const bool transactional = script.transactional;
    if (transactional) {
        list.prepend(DdlStatement{QStringLiteral("BEGIN"), {}, false});
        list.append(DdlStatement{QStringLiteral("COMMIT"), {}, false});
    }
    // PostgreSQL in browse-all mode runs a database's statements on that database's connection.
    const std::optional<QString> database =
        m_dialect == SqlDialect::postgreSql ? std::optional<QString>(m_database) : std::nullopt;
    struct State {
        QStringList executedRestores;
        QString error;
    };
    auto state = std::make_shared<State>();
    auto session = m_session;
    table_tools::runInTurn(
        this, int(list.size()),
        [this, list, state, session, database](int i, std::function<void()> next) {
            if (!state->error.isEmpty()) return next();
            table_tools::onSettled(
                this, session->executeRawSql(list[i].sql, database),
                [list, i, state, next] {
                    if (!list[i].restore.isEmpty()) state->executedRestores.prepend(list[i].restore);
                    next();
                },
                [state, next](const QString &error) {
                    state->error = error.isEmpty() ? QStringLiteral("statement failed") : error;
                    next();
                });
        },
        [this, state, promise, transactional, session, database] {
            if (state->error.isEmpty()) {
                promise->finish();
                return;
            }
            if (transactional) {
                table_tools::onSettled(
                    this, session->executeRawSql(QStringLiteral("ROLLBACK"), database),
                    [state, promise] {
                        promise->setException(
                            AppException(state->error + QStringLiteral(" — rolled back, the table is unchanged")));
                        promise->finish();
                    },
                    [state, promise](const QString &) {
                        promise->setException(AppException(state->error));
                        promise->finish();
                    });
                return;
            }
            if (state->executedRestores.isEmpty()) {
                promise->setException(AppException(state->error));
                promise->finish();
                return;
            }
            auto failedRestores = std::make_shared<QStringList>();
            const QStringList restores = state->executedRestores;
            table_tools::runInTurn(
                this, int(restores.size()),
                [this, restores, failedRestores, session](int i, std::function<void()> next) {
                    table_tools::onSettled(this, session->executeRawSql(restores[i]), next,
                                           [failedRestores, restores, i, next](const QString &) {
                                               *failedRestores << restores[i];
                                               next();
                                           });
                },
                [this, state, promise, failedRestores, restores] {
                    QString text = state->error;
                    const int restored = int(restores.size() - failedRestores->size());
                    if (restored > 0) text += QStringLiteral(" — %1 dropped object(s) put back").arg(restored);
                    if (!failedRestores->isEmpty()) {
                        text +=
                            QStringLiteral(" — to put back what was dropped, run: ") + failedRestores->join(QStringLiteral("; "));
                        auto *box = new QPlainTextEdit(failedRestores->join(QStringLiteral(";\n")) + QLatin1Char(';'));
                        box->setObjectName(QStringLiteral("restoreStatements"));
                        box->setReadOnly(true);
                        box->setFont(AppTheme::monospaceFont(9.5));
                        table_tools::ConfirmSpec spec;
                        spec.objectName = QStringLiteral("designerRestoreDialog");
                        spec.iconName = QStringLiteral("warning_amber");
                        spec.iconColor = AppTheme::colors().error;
                        spec.title = QStringLiteral("Error: ") + state->error;
                        spec.text =
                            QStringLiteral("These objects were dropped and could not be created again. Run these statements to "
                                           "put them back:");
                        spec.extra = box;
                        spec.cancelText = tr_("td_close");
                        spec.confirmText = tr_("td_copy");
                        table_tools::onSettled(
                            this, table_tools::confirm(this, spec),
                            [failedRestores](bool copy) {
                                if (copy)
                                    QGuiApplication::clipboard()->setText(failedRestores->join(QStringLiteral(";\n")) +
                                                                          QLatin1Char(';'));
                            },
                            [](const QString &) {});
                    }
                    promise->setException(AppException(text));
                    promise->finish();
                });
        });
    return done;
}
