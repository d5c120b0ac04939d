// The explorer's actions on tables and databases: the table dispatcher, its confirmations
// and clipboard templates, the bulk actions, the create and drop database dialogs, and the
// menus and sheets that lead to them.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/sql/explorer_sql.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/screens/explorer/explorer_create_table_dialog.h"
#include "presentation/screens/explorer/explorer_tools.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/floating_window_manager.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using ExplorerSql::TableRef;
using namespace ExplorerUi;

namespace {

QString quoted(const QString &name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

// The text field of a typed confirmation: "Type "name" to confirm".
QLineEdit *typeNameField(CardDialog *dialog, const QString &name) {
    const auto &c = AppTheme::colors();
    auto *caption =
        Kit::label(tr_("dbx_type_prefix") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + tr_("dbx_type_suffix"),
                   c.onSurfaceVariant, Kit::pt(9), 500);
    caption->setWordWrap(true);
    dialog->content()->addWidget(caption);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("typeNameField"));
    field->setFont(AppTheme::monospaceFont(10));
    dialog->content()->addWidget(field);
    return field;
}

// A scrollable list of table references at most `maxHeight` high.
QWidget *referenceList(const QStringList &refs, const QString &icon, const QColor &color, int maxHeight) {
    const auto &c = AppTheme::colors();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(4);
    for (const QString &r : refs) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(icon, color, 14));
        auto *name = Kit::label(r, c.onSurface, Kit::pt(9));
        name->setFont(AppTheme::monospaceFont(9));
        row->addWidget(name, 1);
        column->addLayout(row);
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("referenceList"));
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(maxHeight);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

struct BulkRun {
    std::shared_ptr<BaseSession> session;
    QStringList statements;
    QString database;
    int next = 0, succeeded = 0, failed = 0;
    std::function<void(int, int)> done;
};

// Runs the statements one after another on the application's thread; a failure counts and
// the run goes on. It keeps running when the explorer closes meanwhile.
void bulkStep(const std::shared_ptr<BulkRun> &run) {
    if (run->next >= run->statements.size() || !run->session) {
        run->failed += int(run->statements.size()) - run->next;
        if (run->done) run->done(run->succeeded, run->failed);
        return;
    }
    const QString sql = run->statements[run->next++];
    run->session->executeRawSql(sql, run->database)
        .then(qApp, [run] { ++run->succeeded; })
        .onFailed(qApp, [run] { ++run->failed; })
        .then(qApp, [run] { bulkStep(run); });
}

} // namespace

// --- the table dispatcher ---

QFuture<void> DatabaseExplorerScreen::handleTableAction(const QString &ref, const QString &action,
                                                        const std::optional<QString> &schemaOverride) {
    const std::optional<QString> schema = schemaOverride ? schemaOverride : m_activeSchema;
    if (!schema) return async::ready();
    const QString s = *schema;
    if (action == QLatin1String("open") || action == QLatin1String("browse")) {
        if (isWide())
            openTableInTab(s, ref);
        else
            pushTool(ExplorerTools::tableDataScreen(m_session, s, ref, false));
    } else if (action == QLatin1String("design")) {
        pushTool(ExplorerTools::tableDesignerScreen(m_session, s, ref));
    } else if (action == QLatin1String("lihat_schema")) {
        pushTool(ExplorerTools::tableSchemaScreen(m_session, s, ref));
    } else if (action == QLatin1String("rename")) {
        renameTable(s, ref);
    } else if (action.startsWith(QLatin1String("copy_"))) {
        copyTemplate(ref, action, s);
    } else if (action == QLatin1String("transfer")) {
        auto session = m_session;
        const QString engine = m_profile.engine;
        FloatingWindowManager::instance().openForSession(
            [session, engine, s, ref] { return ExplorerTools::tableTransferScreen(session, engine, s, ref); }, this,
            QStringLiteral("swap_horiz"), QStringLiteral("transfer:") + s + QLatin1Char('.') + ref,
            QStringLiteral("Transfer · ") + ref, m_profile.id, session);
    } else if (action == QLatin1String("codegen")) {
        auto session = m_session;
        FloatingWindowManager::instance().openForSession(
            [session, s, ref] { return ExplorerTools::dbCodegenScreen(session, s, ref); }, this, QStringLiteral("data_object"),
            QStringLiteral("codegen:") + s + QLatin1Char('.') + ref, QStringLiteral("Code/Model · ") + ref, m_profile.id,
            session);
    } else if (action == QLatin1String("db_chat")) {
        auto session = m_session;
        const QString engine = m_profile.engine;
        const ConnectionProfile profile = m_profile;
        FloatingWindowManager::instance().openForSession(
            [session, s, engine, profile] { return ExplorerTools::dbChatScreen(session, s, engine, profile); }, this, QStringLiteral("forum"),
            QStringLiteral("dbchat:") + s, QStringLiteral("Chat · ") + s, m_profile.id, session);
    } else if (action == QLatin1String("dbi")) {
        pushTool(ExplorerTools::dbiScreen(m_session, s, ref, m_profile.engine, m_profile.id));
    } else if (action == QLatin1String("open_sql")) {
        pushTool(ExplorerTools::customQueryScreen(m_session, s, false, std::nullopt, {}, m_profile.environment, m_profile));
    } else if (action == QLatin1String("truncate")) {
        confirmTruncate(s, ref, false);
    } else if (action == QLatin1String("delete_rows")) {
        confirmDeleteRows(s, ref, false);
    } else if (action == QLatin1String("drop")) {
        confirmDrop(s, ref, false);
    }
    return async::ready();
}

void DatabaseExplorerScreen::treeTableAction(const QString &schema, const QString &ref, const QString &key) {
    if (key == QLatin1String("truncate"))
        confirmTruncate(schema, ref, true);
    else if (key == QLatin1String("delete_rows"))
        confirmDeleteRows(schema, ref, true);
    else if (key == QLatin1String("drop"))
        confirmDrop(schema, ref, true);
}

void DatabaseExplorerScreen::copyTemplate(const QString &ref, const QString &action, const QString &schema) {
    const auto target = sqlTarget();
    const TableRef t = ExplorerSql::parseTableRef(target, ref, schema);
    if (action == QLatin1String("copy_select")) {
        QGuiApplication::clipboard()->setText(ExplorerSql::selectTemplate(target, t));
        showMessage(QStringLiteral("✅ ") + tr_("dbx_select_copied"), 2000);
        return;
    }
    if (action == QLatin1String("copy_create")) {
        QGuiApplication::clipboard()->setText(ExplorerSql::createTemplate(target, t));
        showMessage(tr_("dbx_create_table_copied"), 2000);
        return;
    }
    const bool insert = action == QLatin1String("copy_insert");
    if (!insert && action != QLatin1String("copy_update")) return;
    if (!m_session) return;
    m_session->getTableSchema(schema, ref)
        .then(this,
              [this, target, t, insert](Rows rows) {
                  QStringList columns;
                  for (const Row &r : rows) columns << r.text(catalog::ColumnRow::Field);
                  QGuiApplication::clipboard()->setText(insert ? ExplorerSql::insertTemplate(target, t, columns)
                                                               : ExplorerSql::updateTemplate(target, t, columns));
                  showMessage(QStringLiteral("✅ ") + tr_(insert ? "dbx_insert_template_copied" : "dbx_update_template_copied") +
                                  QStringLiteral(" (") + QString::number(columns.size()) + QLatin1Char(' ') +
                                  tr_("dbx_columns_lower") + QLatin1Char(')'),
                              2000);
              })
        .onFailed(this, [this](const std::exception &e) {
            showMessage(tr_("dbx_failed") + QStringLiteral(": ") + displayMessage(e), 4000, kRed);
        });
}

void DatabaseExplorerScreen::renameTable(const QString &schema, const QString &ref) {
    const auto &c = AppTheme::colors();
    const auto target = sqlTarget();
    const TableRef t = ExplorerSql::parseTableRef(target, ref, schema);
    auto *dialog = new CardDialog(this, 420, QStringLiteral("explorerRenameDialog"));
    dialog->setTitle(QStringLiteral("drive_file_rename_outline"), tr_("dbx_rename_table"));
    auto *old = Kit::label(tr_("dbx_old_name") + QStringLiteral(": ") + t.table, c.onSurfaceVariant, Kit::pt(9.5));
    old->setObjectName(QStringLiteral("renameOldName"));
    dialog->content()->addWidget(old);
    auto *field = new QLineEdit(t.table);
    field->setObjectName(QStringLiteral("renameField"));
    field->setPlaceholderText(tr_("dbx_new_table_name"));
    dialog->content()->addWidget(field);
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(c.primary, QString(), tr_("dbx_rename"));
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    auto submit = [this, dialog, field, t, target, schema] {
        const QString name = field->text().trimmed();
        dialog->close();
        if (name.isEmpty() || name == t.table || !m_session) return;
        m_session->executeRawSql(ExplorerSql::renameTableSql(target, t, name), schema)
            .then(this,
                  [this, t, name, schema] {
                      showMessage(QStringLiteral("✅ ") + tr_("dbx_table_renamed") + QStringLiteral(": ") + t.table +
                                      QStringLiteral(" → ") + name,
                                  3000, kGreen);
                      reloadOtherSchemaCache(schema);
                      if (m_activeSchema) loadTables(*m_activeSchema);
                  })
            .onFailed(this, [this](const std::exception &e) {
                showMessage(tr_("dbx_failed_rename") + QStringLiteral(": ") + displayMessage(e), 4000, kRed);
            });
    };
    connect(ok, &QPushButton::clicked, this, submit);
    connect(field, &QLineEdit::returnPressed, this, submit);
    dialog->open();
    field->setFocus();
    field->selectAll();
}

void DatabaseExplorerScreen::confirmTableAction(const QString &title, const QString &message, const QString &confirmLabel,
                                                const QString &icon, const QColor &color, std::function<QFuture<void>()> action,
                                                const std::optional<QString> &requireTypeName, const QString &contextSchema) {
    auto *dialog = new CardDialog(this, 440, QStringLiteral("explorerConfirmDialog"));
    dialog->setTitle(icon, title, color);
    dialog->addTintedBox(message, color);
    QLineEdit *field = requireTypeName ? typeNameField(dialog, *requireTypeName) : nullptr;
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(color, icon, confirmLabel);
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    if (field) {
        ok->setEnabled(false);
        const QString name = *requireTypeName;
        connect(field, &QLineEdit::textChanged, ok, [ok, name](const QString &text) { ok->setEnabled(text.trimmed() == name); });
    }
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, [this, dialog, action, title, contextSchema] {
        dialog->close();
        action()
            .then(this,
                  [this, title, contextSchema] {
                      reloadOtherSchemaCache(contextSchema);
                      if (m_activeSchema) loadTables(*m_activeSchema);
                      showMessage(QStringLiteral("✅ ") + title + QLatin1Char(' ') + tr_("dbx_completed"), 2000);
                  })
            .onFailed(this, [this](const std::exception &e) {
                showMessage(QStringLiteral("❌ ") + tr_("dbx_failed") + QStringLiteral(": ") + displayMessage(e), 4000,
                            AppTheme::colors().error);
            });
    });
    dialog->open();
    if (field) field->setFocus();
}

void DatabaseExplorerScreen::confirmTruncate(const QString &contextSchema, const QString &ref, bool fromTree) {
    const auto target = sqlTarget();
    const TableRef t = ExplorerSql::parseTableRef(target, ref, contextSchema);
    const QString shown = fromTree ? ref : t.table;
    auto session = m_session;
    auto ask = [this, target, t, shown, contextSchema, session](QStringList dependents) {
        dependents.removeAll(t.schema + QLatin1Char('.') + t.table); // a table that references itself
        QString message =
            tr_("dbx_truncate_msg_prefix") + QLatin1Char(' ') + quoted(shown) + QLatin1Char(' ') + tr_("dbx_truncate_msg_suffix");
        if (!dependents.isEmpty())
            message += QStringLiteral("\n\n") +
                       localized(QStringLiteral("Tabel yang mereferensikannya lewat foreign key ikut dikosongkan (CASCADE):"),
                                 QStringLiteral("Tables that reference it through foreign keys are emptied too (CASCADE):")) +
                       QStringLiteral("\n• ") + dependents.join(QStringLiteral("\n• "));
        const QString sql = ExplorerSql::truncateSql(target, t, !dependents.isEmpty());
        confirmTableAction(
            tr_("dbx_truncate_table"), message, tr_("dbx_truncate"), QStringLiteral("cleaning_services"), kAmber,
            [session, sql, contextSchema] {
                return session ? session->executeRawSql(sql, contextSchema)
                               : async::failed(QStringLiteral("Tidak terhubung ke database"));
            },
            std::nullopt, contextSchema);
    };
    // PostgreSQL empties referencing tables only with CASCADE; ask which ones first, so that
    // the confirmation can name them. Browse-all mode cannot ask on the right database.
    if (!target.isPostgres() || target.browseAll || !session) {
        ask({});
        return;
    }
    session->queryData(ExplorerSql::dependentTablesQuery({t}))
        .then(this,
              [ask](Rows rows) {
                  QStringList names;
                  for (const Row &r : rows)
                      names << r.text(QStringLiteral("schema")) + QLatin1Char('.') + r.text(QStringLiteral("name"));
                  ask(names);
              })
        .onFailed(this, [ask](const std::exception &) { ask({}); });
}

void DatabaseExplorerScreen::confirmDeleteRows(const QString &contextSchema, const QString &ref, bool fromTree) {
    const auto target = sqlTarget();
    const TableRef t = ExplorerSql::parseTableRef(target, ref, contextSchema);
    const QString message = tr_("dbx_delete_rows_msg_prefix") + QLatin1Char(' ') + quoted(fromTree ? ref : t.table) +
                            QLatin1Char(' ') + tr_(fromTree ? "dbx_delete_rows_msg_suffix" : "dbx_delete_rows_msg_suffix2");
    const QString sql = ExplorerSql::deleteAllSql(target, t);
    auto session = m_session;
    confirmTableAction(
        tr_("dbx_delete_all_rows"), message, tr_("dbx_delete"), QStringLiteral("delete_sweep"), kRed,
        [session, sql, contextSchema] {
            return session ? session->executeRawSql(sql, contextSchema)
                           : async::failed(QStringLiteral("Tidak terhubung ke database"));
        },
        std::nullopt, contextSchema);
}

void DatabaseExplorerScreen::confirmDrop(const QString &contextSchema, const QString &ref, bool fromTree) {
    const auto target = sqlTarget();
    const TableRef t = ExplorerSql::parseTableRef(target, ref, contextSchema);
    // The tree names the row as listed; the table lists name the table.
    const QString message = tr_("dbx_drop_msg_prefix") + QLatin1Char(' ') + quoted(fromTree ? ref : t.table) + QLatin1Char(' ') +
                            tr_("dbx_drop_msg_suffix");
    const QString sql = ExplorerSql::dropTableSql(target, t);
    auto session = m_session;
    confirmTableAction(
        tr_("dbx_drop_table"), message, tr_("dbx_drop"), QStringLiteral("delete_forever"), AppTheme::colors().error,
        [session, sql, contextSchema] {
            return session ? session->executeRawSql(sql, contextSchema)
                           : async::failed(QStringLiteral("Tidak terhubung ke database"));
        },
        t.table, contextSchema);
}

// --- bulk actions ---

void DatabaseExplorerScreen::bulkConfirm(const QString &word, const QColor &color, const QString &icon, const QString &title,
                                         const QString &message, const QString &confirmLabel, const QStringList &refs,
                                         const QString &note, std::function<void()> onConfirm) {
    auto *dialog = new CardDialog(this, 460, QStringLiteral("explorerBulkDialog"));
    dialog->setProperty("bulkWord", word);
    dialog->setTitle(icon, title, color);
    dialog->addTintedBox(note.isEmpty() ? message : message + QStringLiteral("\n\n") + note, color);
    dialog->content()->addWidget(referenceList(refs, QStringLiteral("table_chart"), color, 160));
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(color, icon, confirmLabel);
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, [dialog, onConfirm] {
        dialog->close();
        onConfirm();
    });
    dialog->open();
}

void DatabaseExplorerScreen::bulkTruncate() {
    if (!m_activeSchema || m_selectedTables.isEmpty()) return;
    const QStringList refs = m_selectedTables;
    const QString n = QString::number(refs.size());
    const auto target = sqlTarget();
    const QString database = *m_activeSchema;
    QList<TableRef> parsed;
    for (const QString &r : refs) parsed << ExplorerSql::parseTableRef(target, r, database);
    auto ask = [this, refs, n, target, parsed](QStringList dependents) {
        // Tables of the selection that reference each other need CASCADE too, though it
        // empties nothing more; only the tables outside the selection are worth naming.
        const bool cascade = !dependents.isEmpty();
        for (const TableRef &t : parsed) dependents.removeAll(t.schema + QLatin1Char('.') + t.table);
        QStringList statements;
        for (const TableRef &t : parsed) statements << ExplorerSql::truncateSql(target, t, cascade);
        const QString note =
            dependents.isEmpty()
                ? QString()
                : localized(QStringLiteral("Tabel yang mereferensikannya lewat foreign key ikut dikosongkan (CASCADE):"),
                            QStringLiteral("Tables that reference them through foreign keys are emptied too (CASCADE):")) +
                      QStringLiteral("\n• ") + dependents.join(QStringLiteral("\n• "));
        bulkConfirm(QStringLiteral("Truncate"), kAmber, QStringLiteral("cleaning_services"),
                    tr_("dbx_truncate") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_("dbx_tables_cap"),
                    tr_("dbx_bulk_truncate_prefix") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_("dbx_bulk_truncate_suffix"),
                    tr_("dbx_truncate"), refs, note, [this, statements] { runBulk(QStringLiteral("Truncate"), statements); });
    };
    if (!target.isPostgres() || target.browseAll || !m_session) {
        ask({});
        return;
    }
    m_session->queryData(ExplorerSql::dependentTablesQuery(parsed))
        .then(this,
              [ask](Rows rows) {
                  QStringList names;
                  for (const Row &r : rows)
                      names << r.text(QStringLiteral("schema")) + QLatin1Char('.') + r.text(QStringLiteral("name"));
                  ask(names);
              })
        .onFailed(this, [ask](const std::exception &) { ask({}); });
}

void DatabaseExplorerScreen::bulkDeleteRows() {
    if (!m_activeSchema || m_selectedTables.isEmpty()) return;
    const QStringList refs = m_selectedTables;
    const QString n = QString::number(refs.size());
    const auto target = sqlTarget();
    QStringList statements;
    for (const QString &r : refs)
        statements << ExplorerSql::deleteAllSql(target, ExplorerSql::parseTableRef(target, r, m_activeSchema));
    bulkConfirm(QStringLiteral("Delete"), kRed, QStringLiteral("delete_sweep"),
                tr_("dbx_delete_rows_from") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_("dbx_tables_cap"),
                tr_("dbx_bulk_delete_prefix") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_("dbx_bulk_delete_suffix"),
                tr_("dbx_delete"), refs, QString(), [this, statements] { runBulk(QStringLiteral("Delete"), statements); });
}

void DatabaseExplorerScreen::bulkDropTables() {
    if (!m_activeSchema || m_selectedTables.isEmpty()) return;
    const auto &c = AppTheme::colors();
    const QStringList refs = m_selectedTables;
    const QString n = QString::number(refs.size());
    const QString schema = *m_activeSchema;
    const auto target = sqlTarget();
    QStringList statements;
    for (const QString &r : refs) statements << ExplorerSql::dropTableSql(target, ExplorerSql::parseTableRef(target, r, schema));
    const QString title = tr_("dbx_drop") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_("dbx_tables_cap");
    auto *dialog = new CardDialog(this, 460, QStringLiteral("explorerBulkDialog"));
    dialog->setProperty("bulkWord", QStringLiteral("Drop"));
    dialog->setTitle(QStringLiteral("delete_forever"), title, c.error);
    dialog->addTintedBox(n + QLatin1Char(' ') + tr_("dbx_bulk_drop_msg"), c.error);
    dialog->content()->addWidget(referenceList(refs, QStringLiteral("delete_forever"), c.error, 120));
    QLineEdit *field = typeNameField(dialog, schema);
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(c.error, QStringLiteral("delete_forever"), title);
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    ok->setEnabled(false);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    connect(field, &QLineEdit::textChanged, ok, [ok, schema](const QString &t) { ok->setEnabled(t.trimmed() == schema); });
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, [this, dialog, statements] {
        dialog->close();
        runBulk(QStringLiteral("Drop"), statements);
    });
    dialog->open();
    field->setFocus();
}

void DatabaseExplorerScreen::runBulk(const QString &word, const QStringList &statements) {
    auto run = std::make_shared<BulkRun>();
    run->session = m_session;
    run->statements = statements;
    run->database = m_activeSchema.value_or(QString());
    QPointer<DatabaseExplorerScreen> self(this);
    run->done = [self, word](int succeeded, int failed) {
        if (self) self->afterBulk(word, succeeded, failed);
    };
    bulkStep(run);
}

void DatabaseExplorerScreen::afterBulk(const QString &word, int succeeded, int failed) {
    if (m_activeSchema) loadTables(*m_activeSchema);
    m_selectedTables.clear();
    m_selectionMode = false;
    changed();
    QString text = QStringLiteral("✅ ") + word + QLatin1Char(' ') + tr_("dbx_completed") + QStringLiteral(": ") +
                   QString::number(succeeded) + QLatin1Char(' ') + tr_("dbx_success_count");
    if (failed > 0) text += QStringLiteral(", ") + QString::number(failed) + QLatin1Char(' ') + tr_("dbx_failed_count");
    showMessage(text, 3000, failed > 0 ? std::optional<QColor>(AppTheme::colors().error) : std::nullopt);
}

// --- databases ---

void DatabaseExplorerScreen::showCreateDatabaseDialog() {
    const auto &c = AppTheme::colors();
    const QString engine = m_profile.engine; // shown under the title
    // SQLite sessions are offered the character sets too, though they do not use them.
    const bool withCharset = dialect() != SqlDialect::postgreSql && dialect() != SqlDialect::noSql;
    const auto target = sqlTarget();
    const bool schemaMode = target.isPostgres() && !target.browseAll;
    auto *dialog = new CardDialog(this, 400, QStringLiteral("explorerCreateDatabaseDialog"));
    {
        auto *title = dialog->setTitle(QString(), QString());
        // Replace the plain title with the icon, the text and the engine under it.
        while (title->count()) delete title->takeAt(0)->widget();
        title->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.primary, 24));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(tr_("dbx_create_new_database"), c.onSurface, Kit::pt(12.5), 700));
        texts->addWidget(Kit::label(engine, c.onSurfaceVariant, Kit::pt(8.5), 500));
        title->addLayout(texts, 1);
    }
    struct State {
        QString charset = QStringLiteral("utf8mb4");
        QString collation = QStringLiteral("utf8mb4_unicode_ci");
        bool creating = false;
    };
    auto state = std::make_shared<State>();

    dialog->content()->addWidget(Kit::label(tr_("dbx_database_name"), c.onSurfaceVariant, Kit::pt(9), 600));
    auto *nameRow = new QHBoxLayout;
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("databaseNameField"));
    field->setPlaceholderText(tr_("dbx_database_name_hint"));
    field->setFont(AppTheme::monospaceFont(10));
    nameRow->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.onSurfaceVariant, 18));
    nameRow->addWidget(field, 1);
    auto *validity = new QLabel;
    validity->setObjectName(QStringLiteral("databaseNameValidity"));
    validity->setFixedSize(20, 20);
    nameRow->addWidget(validity);
    dialog->content()->addLayout(nameRow);
    dialog->content()->addWidget(Kit::label(tr_("dbx_database_name_helper"), c.onSurfaceVariant, Kit::pt(8)));

    QComboBox *collations = nullptr;
    QList<QPushButton *> chips;
    if (withCharset) {
        dialog->content()->addWidget(Kit::label(tr_("dbx_encoding"), c.onSurfaceVariant, Kit::pt(8), 700));
        auto *chipRow = new QHBoxLayout;
        chipRow->setSpacing(6);
        for (const auto &cs : ExplorerSql::charsets()) {
            auto *chip = new QPushButton(cs.name);
            chip->setObjectName(QStringLiteral("charsetChip_") + cs.name);
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 12px; padding: 3px 10px;"
                                               " color: %2; background: transparent; }"
                                               "QPushButton:checked { background: %3; color: %4; border-color: %4; }")
                                    .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface),
                                         AppTheme::css(AppTheme::withOpacity(c.primary, 0.16)), AppTheme::css(c.primary)));
            chips << chip;
            chipRow->addWidget(chip);
        }
        chipRow->addStretch();
        dialog->content()->addLayout(chipRow);
        dialog->content()->addWidget(Kit::label(QStringLiteral("Collation"), c.onSurfaceVariant, Kit::pt(8.5), 600));
        collations = new QComboBox;
        collations->setObjectName(QStringLiteral("collationBox"));
        dialog->content()->addWidget(collations);
    } else if (target.isPostgres()) {
        auto *note = new QHBoxLayout;
        note->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.primary, 16), 0, Qt::AlignTop);
        auto *text = Kit::label(tr_("dbx_pg_default_encoding"), c.onSurfaceVariant, Kit::pt(9));
        text->setObjectName(QStringLiteral("pgEncodingNote"));
        text->setWordWrap(true);
        note->addWidget(text, 1);
        dialog->content()->addLayout(note);
    }
    auto *preview = new QLabel;
    preview->setObjectName(QStringLiteral("databasePreview"));
    preview->setFont(AppTheme::monospaceFont(9.5));
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview->setStyleSheet(QStringLiteral("background: #0F172A; color: #34D399; border-radius: 8px; padding: 10px;"));
    dialog->content()->addWidget(preview);

    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *create = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("dbx_create_database"));
    create->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(create);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);

    auto refresh = [=] {
        const QString name = field->text();
        if (name.isEmpty()) {
            validity->clear();
        } else {
            const bool ok = ExplorerSql::isValidDbName(name);
            validity->setPixmap(MaterialIcons::pixmap(QStringLiteral("check_circle"), ok ? kGreen : c.error, 18, 2.0));
            validity->setProperty("valid", ok);
        }
        for (QPushButton *chip : chips) chip->setChecked(chip->text() == state->charset);
        if (collations) {
            const QSignalBlocker block(collations);
            collations->clear();
            collations->addItems(ExplorerSql::collationsFor(state->charset));
            collations->setCurrentIndex(collations->findText(state->collation));
        }
        preview->setVisible(!name.isEmpty());
        preview->setText(schemaMode ? ExplorerSql::createSchemaSql(name) + QLatin1Char(';')
                                    : ExplorerSql::createDatabasePreview(name, withCharset, state->charset, state->collation));
        create->setEnabled(!state->creating && !name.isEmpty() && ExplorerSql::isValidDbName(name));
        create->setText(state->creating ? tr_("dbx_creating") : tr_("dbx_create_database"));
    };
    for (QPushButton *chip : chips)
        connect(chip, &QPushButton::clicked, dialog, [=] {
            state->charset = chip->text();
            const QStringList list = ExplorerSql::collationsFor(state->charset);
            for (const auto &cs : ExplorerSql::charsets())
                if (cs.name == state->charset) state->collation = list.value(0);
            refresh();
        });
    if (collations)
        connect(collations, &QComboBox::currentTextChanged, dialog, [=](const QString &text) {
            state->collation = text;
            refresh();
        });
    connect(field, &QLineEdit::textChanged, dialog, [=] { refresh(); });

    QPointer<CardDialog> guard(dialog);
    connect(create, &QPushButton::clicked, this, [=, this] {
        const QString name = field->text().trimmed();
        if (!m_session) return;
        state->creating = true;
        refresh();
        auto session = m_session;
        (schemaMode ? session->executeRawSql(ExplorerSql::createSchemaSql(name))
                    : session->createDatabase(name, state->charset.trimmed(), state->collation.trimmed()))
            .then(this, [session] { return session->getDatabases(); })
            .unwrap()
            .then(this,
                  [this, guard, name](QStringList names) {
                      m_databases = names;
                      changed();
                      if (guard) guard->close();
                      loadTables(name);
                      showMessage(QStringLiteral("✓ ") + tr_("dbx_database_prefix") + QLatin1Char(' ') + quoted(name) +
                                      QLatin1Char(' ') + tr_("dbx_created_success"),
                                  3000, kGreen);
                  })
            .onFailed(this, [this, guard, state, refresh](const std::exception &e) {
                if (guard) {
                    state->creating = false;
                    refresh();
                }
                showMessage(QStringLiteral("❌ ") + tr_("dbx_failed") + QStringLiteral(": ") + displayMessage(e), 4000,
                            AppTheme::colors().error);
            });
    });
    refresh();
    dialog->open();
    field->setFocus();
}

void DatabaseExplorerScreen::dropDatabase(const QString &name) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 440, QStringLiteral("explorerDropDatabaseDialog"));
    dialog->setTitle(QStringLiteral("delete"), tr_("dbx_drop_database"), c.error);
    QString message =
        tr_("dbx_drop_db_msg_prefix") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + tr_("dbx_drop_db_msg_suffix");
    const auto target = sqlTarget();
    const bool schemaMode = target.isPostgres() && !target.browseAll;
    // The PostgreSQL family ends the other server sessions on the database before dropping it.
    if (target.isPostgres() && !schemaMode)
        message += QStringLiteral("\n\n") +
                   localized(QStringLiteral("Semua koneksi lain ke database ini (aplikasi lain, pengguna lain) akan "
                                            "diputus terlebih dahulu."),
                             QStringLiteral("Every other connection to this database (other applications, other users) "
                                            "will be ended first."));
    dialog->addTintedBox(message, c.error, QStringLiteral("warning"));
    QLineEdit *field = typeNameField(dialog, name);
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *drop = Kit::filledButton(c.error, QString(), tr_("dbx_drop_database"));
    drop->setObjectName(QStringLiteral("dialogConfirm"));
    drop->setEnabled(false);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(drop);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    auto dropping = std::make_shared<bool>(false);
    auto refresh = [=] {
        drop->setEnabled(!*dropping && field->text().trimmed() == name);
        drop->setText(*dropping ? tr_("dbx_dropping") : tr_("dbx_drop_database"));
    };
    connect(field, &QLineEdit::textChanged, dialog, [=] { refresh(); });
    QPointer<CardDialog> guard(dialog);
    connect(drop, &QPushButton::clicked, this, [=, this] {
        if (!m_session) return;
        *dropping = true;
        refresh();
        auto session = m_session;
        (schemaMode ? session->executeRawSql(ExplorerSql::dropSchemaSql(name)) : session->dropDatabase(name))
            .then(this, [session] { return session->getDatabases(); })
            .unwrap()
            .then(this,
                  [this, guard, name](QStringList names) {
                      m_databases = names;
                      if (m_activeSchema == name) {
                          m_activeSchema.reset();
                          m_tables.clear();
                          m_selectedTables.clear();
                      }
                      m_schemaTables.remove(name);
                      m_expandedSchemas.remove(name);
                      changed();
                      if (guard) guard->close();
                      showMessage(QStringLiteral("✅ ") + tr_("dbx_database_prefix") + QLatin1Char(' ') + quoted(name) +
                                      QLatin1Char(' ') + tr_("dbx_deleted_success"),
                                  2000);
                  })
            .onFailed(this, [this, guard, dropping, refresh](const std::exception &e) {
                if (guard) {
                    *dropping = false;
                    refresh();
                }
                showMessage(QStringLiteral("❌ ") + tr_("dbx_failed_drop") + QStringLiteral(": ") + displayMessage(e), 4000,
                            AppTheme::colors().error);
            });
    });
    dialog->open();
    field->setFocus();
}

void DatabaseExplorerScreen::showCreateTableDialog() {
    if (!m_activeSchema) return;
    auto *dialog = new ExplorerCreateTableDialog(this, *m_activeSchema);
    dialog->open();
    dialog->nameField()->setFocus();
}

// --- menus ---

namespace {

// The entries every full table menu ends with: templates, other tools, destructive actions.
QList<MenuEntry> tableMenuTail() {
    const auto &c = AppTheme::colors();
    return {
        MenuEntry::divider(),
        popupItem(QStringLiteral("copy_insert"), tr_("dbx_copy_as_insert"), kBlue),
        popupItem(QStringLiteral("copy_update"), tr_("dbx_copy_as_update"), kPurple),
        popupItem(QStringLiteral("copy_select"), tr_("dbx_copy_select"), kGreen),
        popupItem(QStringLiteral("copy_create"), tr_("dbx_copy_create_sql"), kPurple),
        MenuEntry::divider(),
        popupItem(QStringLiteral("transfer"), QStringLiteral("Transfer ke koneksi lain…"), kIndigo),
        popupItem(QStringLiteral("codegen"), QStringLiteral("Generate Code/Model…"), kSky),
        popupItem(QStringLiteral("db_chat"), QStringLiteral("Chat dengan DB (AI)…"), kPurple),
        popupItem(QStringLiteral("dbi"), QStringLiteral("DBI — Visualisasi…"), kSky),
        MenuEntry::divider(),
        popupItem(QStringLiteral("truncate"), tr_("dbx_truncate_table"), kAmber),
        popupItem(QStringLiteral("delete_rows"), tr_("dbx_delete_all_rows"), kRed),
        popupItem(QStringLiteral("drop"), tr_("dbx_drop_table"), c.error),
    };
}

} // namespace

void DatabaseExplorerScreen::showTableContextMenu(const QPoint &globalPos, const QString &ref) {
    const auto &c = AppTheme::colors();
    const QList<MenuEntry> entries =
        QList<MenuEntry>{
            popupItem(QStringLiteral("open"), tr_("dbx_open_table"), c.primary),
            popupItem(QStringLiteral("design"), tr_("dbx_design_table"), kPurple),
            popupItem(QStringLiteral("rename"), tr_("dbx_rename_table"), c.primary),
        } +
        tableMenuTail();
    popupMenu(
        this, globalPos, entries, [this, ref](const QString &key) { handleTableAction(ref, key); },
        QStringLiteral("explorerTableMenu"));
}

void DatabaseExplorerScreen::showCardRowMenu(const QPoint &globalPos, const QString &ref) {
    const auto &c = AppTheme::colors();
    const QList<MenuEntry> entries = {
        popupItem(QStringLiteral("rename"), tr_("dbx_rename_table"), c.primary),
        MenuEntry::divider(),
        popupItem(QStringLiteral("open_sql"), tr_("dbx_open_in_sql_editor"), c.primary),
        popupItem(QStringLiteral("copy_create"), tr_("dbx_copy_create_sql"), kPurple),
        popupItem(QStringLiteral("truncate"), tr_("dbx_truncate_table"), kAmber),
        popupItem(QStringLiteral("delete_rows"), tr_("dbx_delete_all_rows"), kRed),
        popupItem(QStringLiteral("drop"), tr_("dbx_drop_table"), c.error),
    };
    popupMenu(
        this, globalPos, entries, [this, ref](const QString &key) { handleTableAction(ref, key); },
        QStringLiteral("explorerCardRowMenu"));
}

void DatabaseExplorerScreen::showGridRowMenu(const QPoint &globalPos, const QString &ref) {
    // The grid's menu: rename, then the full menu's tail without the CREATE template and
    // with the short truncate label.
    QList<MenuEntry> entries = {popupItem(QStringLiteral("rename"), tr_("dbx_rename_table"), AppTheme::colors().primary)};
    for (MenuEntry e : tableMenuTail()) {
        if (e.key == QLatin1String("copy_create")) continue;
        if (e.key == QLatin1String("truncate")) e.label = tr_("dbx_truncate");
        entries << e;
    }
    popupMenu(
        this, globalPos, entries, [this, ref](const QString &key) { handleTableAction(ref, key); },
        QStringLiteral("explorerGridRowMenu"));
}

void DatabaseExplorerScreen::showSidebarTableMenuAt(const QPoint &globalPos, const QString &schema, const QString &ref) {
    const auto &c = AppTheme::colors();
    const QList<MenuEntry> entries =
        QList<MenuEntry>{
            popupItem(QStringLiteral("browse"), tr_("dbx_browse_data"), c.primary),
            popupItem(QStringLiteral("lihat_schema"), tr_("dbx_view_schema"), c.tertiary),
            popupItem(QStringLiteral("design"), tr_("dbx_design_table"), kPurple),
            popupItem(QStringLiteral("rename"), tr_("dbx_rename_table"), c.primary),
        } +
        tableMenuTail();
    popupMenu(
        this, globalPos, entries,
        [this, schema, ref](const QString &key) {
            if (key == QLatin1String("truncate") || key == QLatin1String("delete_rows") || key == QLatin1String("drop"))
                treeTableAction(schema, ref, key);
            else
                handleTableAction(ref, key, schema);
        },
        QStringLiteral("explorerSidebarTableMenu"));
}

void DatabaseExplorerScreen::showSidebarTableSheet(const QString &schema, const QString &ref) {
    const auto &c = AppTheme::colors();
    const QList<SheetEntry> entries = {
        {QStringLiteral("browse"), QStringLiteral("table_view"), c.primary, tr_("dbx_browse_data"), {}, {}, 400, {}},
        {QStringLiteral("lihat_schema"),
         QStringLiteral("schema"),
         c.tertiary,
         tr_("dbx_view_schema"),
         tr_("dbx_readonly_column_list"),
         {},
         400,
         {}},
        {QStringLiteral("design"),
         QStringLiteral("design_services"),
         kPurple,
         tr_("dbx_design_table"),
         QStringLiteral("Fields • Indexes • FK • Triggers"),
         {},
         600,
         {}},
        {QStringLiteral("rename"),
         QStringLiteral("drive_file_rename_outline"),
         c.primary,
         tr_("dbx_rename_table"),
         QStringLiteral("ALTER TABLE … RENAME TO …"),
         {},
         600,
         {}},
        SheetEntry::divider(),
        {QStringLiteral("copy_insert"),
         QStringLiteral("input"),
         kBlue,
         tr_("dbx_copy_as_insert"),
         tr_("dbx_insert_template_sub"),
         {},
         400,
         {}},
        {QStringLiteral("copy_update"),
         QStringLiteral("edit_note"),
         kPurple,
         tr_("dbx_copy_as_update"),
         QStringLiteral("Template UPDATE … WHERE id = ?"),
         {},
         400,
         {}},
        {QStringLiteral("copy_select"),
         QStringLiteral("manage_search"),
         kGreen,
         tr_("dbx_copy_select"),
         QStringLiteral("SELECT * FROM … LIMIT 100"),
         {},
         400,
         {}},
        {QStringLiteral("copy_create"),
         QStringLiteral("code"),
         kPurple,
         tr_("dbx_copy_create_sql"),
         QStringLiteral("SHOW CREATE TABLE / pg_get_tabledef"),
         {},
         400,
         {}},
        SheetEntry::divider(),
        {QStringLiteral("truncate"),
         QStringLiteral("cleaning_services"),
         kAmber,
         tr_("dbx_truncate_table"),
         tr_("dbx_truncate_sub"),
         kAmber,
         500,
         {}},
        {QStringLiteral("delete_rows"),
         QStringLiteral("delete_sweep"),
         kRed,
         tr_("dbx_delete_all_rows"),
         tr_("dbx_delete_rows_sub"),
         kRed,
         500,
         {}},
        {QStringLiteral("drop"),
         QStringLiteral("delete_forever"),
         c.error,
         tr_("dbx_drop_table"),
         tr_("dbx_drop_sub"),
         c.error,
         600,
         {}},
    };
    auto *sheet = new Sheet(this, QStringLiteral("table_chart"), ref, entries, [this, schema, ref](const QString &key) {
        if (key == QLatin1String("browse"))
            pushTool(ExplorerTools::tableDataScreen(m_session, schema, ref, false));
        else if (key == QLatin1String("truncate") || key == QLatin1String("delete_rows") || key == QLatin1String("drop"))
            treeTableAction(schema, ref, key);
        else
            handleTableAction(ref, key, schema);
    });
    sheet->setObjectName(QStringLiteral("explorerTableSheet"));
    sheet->open();
}

void DatabaseExplorerScreen::showSchemaSheet(const QString &schema) {
    const auto &c = AppTheme::colors();
    QList<SheetEntry> entries = {
        {QStringLiteral("open"), QStringLiteral("folder_open"), c.primary, tr_("dbx_open_browse_tables"), {}, {}, 500, {}},
        {QStringLiteral("export_sql"),
         QStringLiteral("upload"),
         kGreen,
         tr_("dbx_export_database_sql"),
         tr_("dbx_run_mysqldump"),
         {},
         500,
         {}},
        {QStringLiteral("import_sql"),
         QStringLiteral("download"),
         kBlue,
         tr_("dbx_import_sql_to_database"),
         tr_("dbx_run_mysql_restore"),
         {},
         500,
         {}},
    };
    if (capabilities().queryEditor)
        entries << SheetEntry{
            QStringLiteral("query"), QStringLiteral("code"), c.primary, tr_("dbx_open_query_editor"), {}, {}, 500, {}};
    entries << SheetEntry{QStringLiteral("refresh"), QStringLiteral("refresh"), c.primary, tr_("dbx_refresh"), {}, {}, 500, {}}
            << SheetEntry::divider()
            << SheetEntry{QStringLiteral("drop"),
                          QStringLiteral("delete_forever"),
                          c.error,
                          tr_("dbx_drop_database"),
                          QStringLiteral("⚠️ ") + tr_("dbx_action_irreversible"),
                          c.error,
                          600,
                          AppTheme::withOpacity(c.error, 0.7)};
    auto *sheet = new Sheet(this, QStringLiteral("storage"), schema, entries, [this, schema](const QString &key) {
        if (key == QLatin1String("open"))
            toggleSchemaExpand(schema);
        else if (key == QLatin1String("export_sql"))
            ExplorerTools::showExportWizard(this, m_session, m_profile, schema, true);
        else if (key == QLatin1String("import_sql"))
            ExplorerTools::showImportWizard(this, m_session, m_profile, schema, true);
        else if (key == QLatin1String("query"))
            pushTool(ExplorerTools::customQueryScreen(m_session, schema, false, std::nullopt, {}, m_profile.environment, m_profile));
        else if (key == QLatin1String("refresh"))
            refreshSchema(schema);
        else if (key == QLatin1String("drop"))
            dropDatabase(schema);
    });
    sheet->setObjectName(QStringLiteral("explorerSchemaSheet"));
    sheet->open();
}

void DatabaseExplorerScreen::showSchemaMenuAt(const QPoint &globalPos, const QString &schema) {
    const auto &c = AppTheme::colors();
    auto nav = [&](const QString &key, const QString &text, bool danger = false, const QString &hint = {}) {
        MenuEntry e;
        e.key = key;
        e.label = text;
        if (danger) e.color = c.error;
        e.hint = hint;
        return e;
    };
    QList<MenuEntry> entries = {nav(QStringLiteral("objects"), tr_("dbx_open_objects"))};
    if (capabilities().queryEditor)
        entries << nav(QStringLiteral("query"), tr_("dbx_new_query"), false, KeyHint::of(kNewQueryKey)) << MenuEntry::divider()
                << nav(QStringLiteral("schema_compare"), QStringLiteral("Schema Compare"))
                << nav(QStringLiteral("data_compare"), QStringLiteral("Data Compare"));
    entries << MenuEntry::divider() << nav(QStringLiteral("export"), tr_("dbx_export_database") + QStringLiteral("…"))
            << nav(QStringLiteral("import"), tr_("dbx_import_sql") + QStringLiteral("…")) << MenuEntry::divider()
            << nav(QStringLiteral("copy_name"), tr_("dbx_copy_name"))
            << nav(QStringLiteral("refresh"), tr_("dbx_refresh"), false, KeyHint::of(kRefreshKey)) << MenuEntry::divider()
            << nav(QStringLiteral("drop"), tr_("dbx_drop_database"), true);
    popupMenu(
        this, globalPos, entries,
        [this, schema](const QString &key) {
            if (key == QLatin1String("objects"))
                openObjectsTab(schema);
            else if (key == QLatin1String("query"))
                openQueryTab(std::nullopt, schema);
            else if (key == QLatin1String("schema_compare"))
                pushTool(ExplorerTools::schemaDiffScreen(m_profile, schema));
            else if (key == QLatin1String("data_compare"))
                pushTool(ExplorerTools::dataDiffScreen(m_profile, schema));
            else if (key == QLatin1String("export"))
                showExportWizard(schema);
            else if (key == QLatin1String("import"))
                showImportWizard(schema);
            else if (key == QLatin1String("copy_name")) {
                QGuiApplication::clipboard()->setText(schema);
                showMessage(tr_("dbx_copied") + QStringLiteral(": ") + schema, 2000);
            } else if (key == QLatin1String("refresh"))
                refreshSchema(schema);
            else if (key == QLatin1String("drop"))
                dropDatabase(schema);
        },
        QStringLiteral("explorerSchemaMenu"), 210, 8);
}

void DatabaseExplorerScreen::showCategoryMenu(const QPoint &globalPos, const QString &schema, const QString &category,
                                              const QColor &color) {
    static const QHash<QString, QPair<QString, QString>> nouns = {
        {QStringLiteral("views"), {QStringLiteral("View"), QStringLiteral("visibility")}},
        {QStringLiteral("functions"), {QStringLiteral("Function"), QStringLiteral("functions")}},
        {QStringLiteral("events"), {QStringLiteral("Event"), QStringLiteral("schedule")}},
        {QStringLiteral("triggers"), {QStringLiteral("Trigger"), QStringLiteral("bolt")}},
    };
    if (!nouns.contains(category)) return;
    const QString noun = nouns.value(category).first;
    MenuEntry create;
    create.key = QStringLiteral("create");
    create.label = tr_("dbx_create_new") + QLatin1Char(' ') + noun;
    create.subtitle = tr_("dbx_create_obj_prefix") + QLatin1Char(' ') + noun + QLatin1Char(' ') + tr_("dbx_create_obj_suffix") +
                      QLatin1Char(' ') + schema;
    create.icon = QStringLiteral("add_box");
    create.iconColor = color;
    create.height = 44;
    MenuEntry refresh;
    refresh.key = QStringLiteral("refresh");
    refresh.label = tr_("dbx_refresh");
    refresh.icon = QStringLiteral("refresh");
    popupMenu(
        this, globalPos, {create, MenuEntry::divider(), refresh},
        [this, schema, category](const QString &key) {
            if (key == QLatin1String("create"))
                openCreateObjectTab(schema, category);
            else if (key == QLatin1String("refresh"))
                refreshCategory(schema, category);
        },
        QStringLiteral("explorerCategoryMenu"), 0, 12);
}

void DatabaseExplorerScreen::showTabMenu(const QPoint &globalPos, int position) {
    if (position < 0 || position >= m_tabs.size()) return;
    const int count = int(m_tabs.size());
    auto entry = [](const QString &key, const QString &text, const QString &icon, bool enabled = true) {
        MenuEntry e;
        e.key = key;
        e.label = text;
        e.icon = icon;
        e.enabled = enabled;
        return e;
    };
    QList<MenuEntry> entries = {entry(QStringLiteral("close"), tr_("dbx_close_tab"), QStringLiteral("close"))};
    if (count >= 2) entries << entry(QStringLiteral("close_others"), tr_("dbx_close_others"), QStringLiteral("tab_unselected"));
    entries << MenuEntry::divider()
            << entry(QStringLiteral("close_left"), tr_("dbx_close_to_left"), QStringLiteral("first_page"), position > 0)
            << entry(QStringLiteral("close_right"), tr_("dbx_close_to_right"), QStringLiteral("last_page"), position < count - 1)
            << MenuEntry::divider();
    MenuEntry all = entry(QStringLiteral("close_all"), tr_("dbx_close_all"), QStringLiteral("clear_all"));
    all.color = kRed;
    entries << all;
    const quint64 key = m_tabs[position].key;
    popupMenu(
        this, globalPos, entries,
        [this, key](const QString &choice) {
            for (int i = 0; i < m_tabs.size(); ++i)
                if (m_tabs[i].key == key) {
                    applyTabMenu(i, choice);
                    return;
                }
        },
        QStringLiteral("explorerTabMenu"));
}

void DatabaseExplorerScreen::showSchemaCardMenu(const QPoint &globalPos, const QString &schema) {
    const auto &c = AppTheme::colors();
    auto entry = [](const QString &key, const QString &text, const QString &icon, const QColor &color = {}) {
        MenuEntry e;
        e.key = key;
        e.label = text;
        e.icon = icon;
        e.color = color;
        e.height = 48;
        return e;
    };
    popupMenu(
        this, globalPos,
        {entry(QStringLiteral("export"), tr_("dbx_export_database"), QStringLiteral("upload")),
         entry(QStringLiteral("import"), tr_("dbx_import_to_database"), QStringLiteral("download")), MenuEntry::divider(),
         entry(QStringLiteral("drop"), tr_("dbx_drop_database"), QStringLiteral("delete"), c.error)},
        [this, schema](const QString &key) {
            if (key == QLatin1String("export"))
                showExportWizard(schema);
            else if (key == QLatin1String("import"))
                showImportWizard(schema);
            else if (key == QLatin1String("drop"))
                dropDatabase(schema);
        },
        QStringLiteral("explorerSchemaCardMenu"));
}
