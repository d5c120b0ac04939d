// Row operations of the table data screen: row menu, delete, duplicate, copy formats, saving
// and discarding pending edits, leaving with unsaved edits, insert and import.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/log.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/table_import.h"
#include "presentation/screens/table_data/insert_row_dialog.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/screens/table_data/table_data_screen.h"

#include "core/utils/async.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/table_tool_support.h"

namespace {} // namespace

bool TableDataScreen::keepOffsetFor(const QString &column) const {
    return table_sql::typeKeepsOffset(m_dialect, m_model->columnType(column));
}

bool TableDataScreen::zMarksWallClockFor(const QString &column) const {
    return table_sql::typeMarksWallClockWithZ(m_dialect, m_model->columnType(column));
}

QString TableDataScreen::keyCondition(const Row &key) const {
    QStringList parts;
    for (const auto &[column, value] : key.entries())
        parts << qid(column) + (value.isNull() || !value.isValid()
                                    ? QStringLiteral(" IS NULL")
                                    : QLatin1String(" = ") + BaseSession::literal(value, m_dialect));
    return parts.join(QLatin1String(" AND "));
}

// Asked through the page query rather than a COUNT(*) by queryData: it runs on the table's own
// database (a PostgreSQL session browsing every database sends queryData to its main one),
// and two rows are enough to know the key is not unique.
QFuture<qint64> TableDataScreen::countRowsForKey(const Row &key) {
    TableDataOptions options;
    options.whereClause = keyCondition(key);
    return m_session->getTableData(m_database, m_table, 2, options).then([](const Rows &rows) -> qint64 { return rows.size(); });
}

namespace {

// Without a primary key the rows are keyed by their first column; a write goes ahead only
// when that key picks exactly one row and is not NULL (the sessions compare with "=").
QString ambiguousKeyText(const Row &key, qint64 matches) {
    QStringList parts;
    for (const auto &[column, value] : key.entries())
        parts << column + QStringLiteral(" = ") + (value.isNull() ? QStringLiteral("NULL") : BaseSession::valueText(value));
    return tr_("td_no_pk_unsafe_delete") + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QStringLiteral(": ") +
           (matches >= 2 ? QStringLiteral("2+") : QString::number(qMax<qint64>(matches, 0))) + QLatin1Char(' ') +
           tr_("td_rows_lower") + QLatin1Char(')');
}

bool hasNullValue(const Row &key) {
    for (const auto &[column, value] : key.entries())
        if (value.isNull() || !value.isValid()) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- row menu

QList<int> TableDataScreen::rowsForMenu(int row) const {
    const auto &selected = m_model->selectedRows();
    if (selected.contains(row) && selected.size() >= 2) return m_model->selectedRowsSorted();
    return {row};
}

QMenu *TableDataScreen::buildRowMenu(int row) {
    const auto &c = AppTheme::colors();
    const bool wasSelected = m_model->selectedRows().contains(row);
    const QList<int> targets = rowsForMenu(row);
    if (targets.size() == 1) m_model->selectRow(row);
    const int n = int(targets.size());

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *heading = menu->addAction(
        QStringLiteral("  ") +
        (n == 1 ? QStringLiteral("1 ") + tr_("td_row_cap") : QString::number(n) + QLatin1Char(' ') + tr_("td_rows_cap")) +
        QLatin1Char(' ') + tr_("td_selected_lower"));
    heading->setEnabled(false);
    menu->addSeparator();
    auto add = [menu](const QString &icon, const QColor &color, const QString &text, const QString &key) {
        QAction *a = menu->addAction(MaterialIcons::icon(icon, color, 16), Kit::buttonText(text));
        a->setData(key);
        return a;
    };
    add(QStringLiteral("content_copy"), c.onSurface, tr_("td_copy"), QStringLiteral("copy"));
    add(QStringLiteral("code"), c.onSurface, tr_("td_copy_as_insert"), QStringLiteral("copy_insert"));
    add(QStringLiteral("edit_note"), c.onSurface, tr_("td_copy_as_update"), QStringLiteral("copy_update"));
    add(QStringLiteral("grid_on"), c.onSurface, tr_("td_copy_as_csv"), QStringLiteral("copy_csv"));
    add(QStringLiteral("data_object"), c.onSurface, tr_("td_copy_as_json"), QStringLiteral("copy_json"));
    add(QStringLiteral("view_column"), c.onSurface, tr_("td_copy_column_names"), QStringLiteral("copy_columns"));
    menu->addSeparator();
    add(wasSelected ? QStringLiteral("check_box_outline_blank") : QStringLiteral("check_box"), c.onSurface,
        wasSelected ? tr_("td_deselect_row") : tr_("td_select_row"), QStringLiteral("toggle_select"));
    add(QStringLiteral("select_all"), c.onSurface, tr_("td_select_all_rows"), QStringLiteral("select_all"));
    menu->addSeparator();
    QAction *del = add(QStringLiteral("delete_outline"), c.error,
                       n > 1 ? tr_("td_delete") + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + tr_("td_rows_cap")
                             : tr_("td_delete") + QLatin1Char(' ') + tr_("td_row_cap"),
                       QStringLiteral("delete"));
    Q_UNUSED(del);
    QPointer<TableDataScreen> self(this);
    connect(menu, &QMenu::triggered, this, [self, row, targets, wasSelected](QAction *a) {
        if (self) self->runRowMenuAction(a->data().toString(), row, targets, wasSelected);
    });
    return menu;
}

void TableDataScreen::showRowContextMenu(const QPoint &globalPos, int row) { buildRowMenu(row)->popup(globalPos); }

void TableDataScreen::runRowMenuAction(const QString &key, int row, const QList<int> &targets, bool rowWasSelected) {
    if (key == QLatin1String("copy"))
        copyRows(targets, CopyFormat::tabSeparated);
    else if (key == QLatin1String("copy_insert"))
        copyRows(targets, CopyFormat::insertSql);
    else if (key == QLatin1String("copy_update"))
        copyRows(targets, CopyFormat::updateSql);
    else if (key == QLatin1String("copy_csv"))
        copyRows(targets, CopyFormat::csv);
    else if (key == QLatin1String("copy_json"))
        copyRows(targets, CopyFormat::json);
    else if (key == QLatin1String("copy_columns")) {
        QGuiApplication::clipboard()->setText(m_model->columns().join(QLatin1Char('\t')));
        message(tr_("td_column_names_copied"));
    } else if (key == QLatin1String("toggle_select")) {
        if (rowWasSelected) m_model->toggleRowSelection(row, false);
    } else if (key == QLatin1String("select_all")) {
        m_model->selectAllRows();
    } else if (key == QLatin1String("delete")) {
        if (targets.size() > 1)
            bulkDeleteSelected();
        else
            confirmDeleteRow(row);
    }
}

// ---------------------------------------------------------------- copy

QString TableDataScreen::copyRows(const QList<int> &rows, CopyFormat format) {
    Rows picked;
    for (int r : rows)
        if (r >= 0 && r < m_model->rows().size()) picked << m_model->rows()[r];
    table_sql::CopyContext ctx{m_model->columns(), m_model->keyColumns(), m_dialect, qTable()};
    const QString text = table_sql::copyRows(picked, format, ctx);
    QGuiApplication::clipboard()->setText(text);
    QString note;
    switch (format) {
    case CopyFormat::tabSeparated:
        note = picked.size() == 1 ? tr_("td_row_copied") : trCount_(picked.size(), "td_rows_copied_suffix");
        break;
    case CopyFormat::csv: note = tr_("td_copied_as_csv"); break;
    case CopyFormat::json: note = tr_("td_copied_as_json"); break;
    case CopyFormat::insertSql: note = tr_("td_copied_as_insert_sql"); break;
    case CopyFormat::updateSql: note = tr_("td_copied_as_update_sql"); break;
    }
    message(QStringLiteral("✅ ") + note);
    return text;
}

// ---------------------------------------------------------------- delete

QFuture<void> TableDataScreen::confirmDeleteRow(int row) {
    auto promise = async::startedPromise();
    QFuture<void> done = promise->future();
    guardPendingChanges([this, row, promise] {
        if (m_model->keyColumns().isEmpty() || row < 0 || row >= m_model->rows().size()) {
            if (m_model->keyColumns().isEmpty()) message(tr_("td_no_pk_unsafe_delete"), true);
            return promise->finish();
        }
        const auto &c = AppTheme::colors();
        const Row key = m_model->keyMap(row);
        QStringList parts;
        for (const auto &[column, value] : key.entries())
            parts << column + QStringLiteral(" = ") +
                         (value.isNull() || !value.isValid() ? QStringLiteral("NULL") : BaseSession::valueText(value));
        auto *box = new QLabel(parts.join(QStringLiteral(", ")));
        box->setObjectName(QStringLiteral("deleteKeyBox"));
        box->setFont(AppTheme::monospaceFont(9.5));
        box->setWordWrap(true);
        box->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 8px; }")
                               .arg(AppTheme::css(c.surfaceContainerHigh)));
        table_tools::ConfirmSpec spec;
        spec.objectName = QStringLiteral("deleteRowDialog");
        spec.iconName = QStringLiteral("delete_outline");
        spec.iconColor = c.error;
        spec.title = tr_("td_delete") + QLatin1Char(' ') + tr_("td_row") + QLatin1Char('?');
        spec.text = tr_("td_row_will_be_deleted");
        spec.extra = box;
        spec.cancelText = tr_("td_cancel");
        spec.confirmText = tr_("td_delete");
        spec.danger = true;
        table_tools::onSettled(
            this, table_tools::confirm(this, spec),
            [this, key, promise](bool yes) {
                if (!yes) return promise->finish();
                auto remove = [this, key, promise] {
                    table_tools::onSettled(
                        this, m_session->deleteRow(m_database, m_table, key),
                        [this, promise](qint64) {
                            message(tr_("td_row_deleted"));
                            table_tools::onSettled(
                                this, fetchData(), [promise] { promise->finish(); },
                                [promise](const QString &) { promise->finish(); });
                        },
                        [this, promise](const QString &error) {
                            message(tr_("td_delete_failed") + QLatin1String(": ") + error, true);
                            promise->finish();
                        });
                };
                if (m_hasPrimaryKey && !hasNullValue(key)) return remove();
                table_tools::onSettled(
                    this, countRowsForKey(key),
                    [this, key, remove, promise](qint64 matches) {
                        if (matches == 1 && !hasNullValue(key)) return remove();
                        message(ambiguousKeyText(key, matches), true);
                        promise->finish();
                    },
                    [this, promise](const QString &error) {
                        message(tr_("td_delete_failed") + QLatin1String(": ") + error, true);
                        promise->finish();
                    });
            },
            [promise](const QString &) { promise->finish(); });
    });
    return done;
}

QFuture<void> TableDataScreen::bulkDeleteSelected() {
    auto promise = async::startedPromise();
    QFuture<void> done = promise->future();
    if (m_model->selectedRows().isEmpty() || m_model->keyColumns().isEmpty()) {
        promise->finish();
        return done;
    }
    guardPendingChanges([this, promise] {
        const int n = int(m_model->selectedRows().size());
        if (n == 0) return promise->finish();
        const auto &c = AppTheme::colors();
        table_tools::ConfirmSpec spec;
        spec.objectName = QStringLiteral("bulkDeleteDialog");
        spec.iconName = QStringLiteral("delete_sweep");
        spec.iconColor = c.error;
        spec.title =
            tr_("td_delete") + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + tr_("td_row") + QLatin1Char('?');
        spec.text = tr_("td_bulk_delete_warning_prefix") + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') +
                    tr_("td_bulk_delete_warning_suffix");
        spec.cancelText = tr_("td_cancel");
        spec.confirmText = tr_("td_delete") + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + tr_("td_row");
        spec.danger = true;
        table_tools::onSettled(
            this, table_tools::confirm(this, spec),
            [this, promise](bool yes) {
                if (!yes) return promise->finish();
                QList<int> indices = m_model->selectedRowsSorted();
                std::reverse(indices.begin(), indices.end());
                QList<Row> keys;
                for (int i : indices) keys << (i < m_model->rows().size() ? m_model->keyMap(i) : Row());
                struct Tally {
                    int done = 0, failed = 0;
                };
                auto tally = std::make_shared<Tally>();
                table_tools::runInTurn(
                    this, int(indices.size()),
                    [this, indices, keys, tally](int i, std::function<void()> next) {
                        if (indices[i] >= m_model->rows().size()) return next();
                        const Row key = keys[i];
                        const int index = indices[i];
                        auto fail = [tally, index, next](const QString &error) {
                            ++tally->failed;
                            wfLog("TableData") << "Bulk delete error row " << index << ": " << error;
                            next();
                        };
                        auto remove = [this, key, tally, next, fail] {
                            table_tools::onSettled(
                                this, m_session->deleteRow(m_database, m_table, key),
                                [tally, next](qint64) {
                                    ++tally->done;
                                    next();
                                },
                                fail);
                        };
                        if (m_hasPrimaryKey && !hasNullValue(key)) return remove();
                        table_tools::onSettled(
                            this, countRowsForKey(key),
                            [key, remove, fail](qint64 matches) {
                                if (matches == 1 && !hasNullValue(key)) return remove();
                                fail(ambiguousKeyText(key, matches));
                            },
                            fail);
                    },
                    [this, tally, promise] {
                        m_model->clearSelection();
                        if (tally->failed > 0)
                            message(QString::number(tally->done) + QLatin1Char(' ') + tr_("td_ok") + QStringLiteral(", ") +
                                        QString::number(tally->failed) + QLatin1Char(' ') + tr_("td_failed"),
                                    true);
                        else
                            message(trCount_(tally->done, "td_rows_deleted_suffix"));
                        table_tools::onSettled(
                            this, fetchData(), [promise] { promise->finish(); },
                            [promise](const QString &) { promise->finish(); });
                    });
            },
            [promise](const QString &) { promise->finish(); });
    });
    return done;
}

// ---------------------------------------------------------------- duplicate

QFuture<void> TableDataScreen::duplicateRow(int row) {
    auto promise = async::startedPromise();
    QFuture<void> done = promise->future();
    if (m_model->columns().isEmpty() || row < 0 || row >= m_model->rows().size()) {
        promise->finish();
        return done;
    }
    guardPendingChanges([this, row, promise] {
        if (row >= m_model->rows().size()) return promise->finish();
        // Primary-key columns are left to the database. A table without a primary key has no
        // column the database fills by key, so every column is copied.
        Row values;
        const Row &source = m_model->rows()[row];
        for (const QString &c : m_model->columns()) {
            if (m_hasPrimaryKey && m_model->isKeyColumn(c)) continue;
            values.set(c, table_sql::sanitizeValueForInsert(source.value(c), keepOffsetFor(c), QTimeZone::systemTimeZone(),
                                                            zMarksWallClockFor(c)));
        }
        table_tools::onSettled(
            this, m_session->insertRow(m_database, m_table, values),
            [this, promise](qint64) {
                message(tr_("td_row_duplicated"));
                const auto pages = table_paging::pageCount(m_totalCount);
                m_page = pages ? *pages - 1 : 0;
                table_tools::onSettled(
                    this, fetchData(), [promise] { promise->finish(); }, [promise](const QString &) { promise->finish(); });
            },
            [this, promise](const QString &error) {
                message(tr_("td_duplicate_failed") + QLatin1String(": ") + error, true);
                promise->finish();
            });
    });
    return done;
}

// ---------------------------------------------------------------- save and discard

QFuture<void> TableDataScreen::saveAll() {
    auto promise = async::startedPromise();
    QFuture<void> done = promise->future();
    commitCurrentEdit();
    if (!m_model->hasPendingChanges() || m_saving) {
        promise->finish();
        return done;
    }
    m_view->closeEditor();
    m_model->endEdit();
    m_saving = true;
    refreshChrome();

    // The entries as they stand now; edits made while the save runs stay pending.
    struct Entry {
        int row;
        Row taken;
        Row written;
        Row key;
    };
    auto entries = std::make_shared<QList<Entry>>();
    for (int row : m_model->pendingRowOrder()) {
        const Row taken = m_model->pendingRow(row);
        if (taken.isEmpty()) continue;
        Row written;
        for (const auto &[column, value] : taken.entries())
            written.set(column, table_sql::normalizeChangeValue(value, keepOffsetFor(column), QTimeZone::systemTimeZone(),
                                                                zMarksWallClockFor(column)));
        entries->append(Entry{row, taken, written, m_model->keyMap(row)});
    }
    struct Tally {
        int done = 0, failed = 0;
        QStringList failures;
    };
    auto tally = std::make_shared<Tally>();
    QPointer<TableDataScreen> self(this);
    table_tools::runInTurn(
        this, int(entries->size()),
        [this, entries, tally](int i, std::function<void()> next) {
            const Entry e = entries->at(i);
            auto fail = [tally, e, next](const QString &error) {
                ++tally->failed;
                tally->failures << tr_("td_row_cap") + QLatin1Char(' ') + QString::number(e.row + 1) + QStringLiteral(": ") +
                                       error;
                wfLog("TableData") << "updateRow error row " << e.row << ": " << error;
                next();
            };
            auto write = [this, e, tally, next, fail] {
                table_tools::onSettled(
                    this, m_session->updateRow(m_database, m_table, e.key, e.written),
                    [this, e, tally, next](qint64) {
                        m_model->markRowSaved(e.row, e.taken, e.written);
                        ++tally->done;
                        next();
                    },
                    fail);
            };
            if (m_hasPrimaryKey && !hasNullValue(e.key)) return write();
            table_tools::onSettled(
                this, countRowsForKey(e.key),
                [e, write, fail](qint64 matches) {
                    if (matches == 1 && !hasNullValue(e.key)) return write();
                    fail(ambiguousKeyText(e.key, matches));
                },
                fail);
        },
        [this, tally, promise] {
            m_saving = false;
            refreshChrome();
            if (tally->failed > 0) {
                // The rows that failed keep their pending edits, so nothing typed is lost.
                message(QString::number(tally->done) + QLatin1Char(' ') + tr_("td_ok") + QStringLiteral(", ") +
                            QString::number(tally->failed) + QLatin1Char(' ') + tr_("td_failed") + QStringLiteral(" — ") +
                            tally->failures.join(QStringLiteral("; ")),
                        true, 6000);
            } else {
                message(trCount_(tally->done, "td_rows_saved_suffix"));
            }
            Q_EMIT saveFinished();
            promise->finish();
        });
    return done;
}

void TableDataScreen::discardAll() {
    m_view->closeEditor();
    m_model->endEdit();
    m_model->clearPendingChanges();
    message(tr_("td_changes_discarded"));
}

QFuture<QString> TableDataScreen::showUnsavedDialog() {
    const auto &c = AppTheme::colors();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("unsavedChangesDialog"));
    dialog->setWindowTitle(tr_("td_unsaved_changes_title"));
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(22, 20, 22, 16);
    auto *title = new QLabel(tr_("td_unsaved_changes_title"), dialog);
    AppTheme::applyTextRole(title, AppTheme::TextRole::titleMedium);
    QFont tf = title->font();
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    col->addWidget(title);
    auto *body = new QLabel(tr_("td_unsaved_changes_body"), dialog);
    body->setWordWrap(true);
    col->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(Kit::buttonText(tr_("td_cancel")), dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setFlat(true);
    auto *discard = new QPushButton(Kit::buttonText(tr_("td_discard")), dialog);
    discard->setObjectName(QStringLiteral("dialogDiscard"));
    discard->setFlat(true);
    discard->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
    auto *save = table_tools::filledButton(tr_("td_save_and_exit"), c.primary, c.onPrimary, dialog);
    save->setObjectName(QStringLiteral("dialogConfirm"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(discard);
    buttons->addWidget(save);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    connect(discard, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    return table_tools::openDialog(dialog).then([](int r) {
        return r == 1 ? QStringLiteral("discard") : r == 2 ? QStringLiteral("save") : QString();
    });
}

void TableDataScreen::goBack() {
    leaveAfterAsking([this] { Q_EMIT backRequested(); });
}

// The host's close button would drop typed edits with the screen, so it asks as Back does.
void TableDataScreen::closeEmbedded() {
    if (!m_onClose) return;
    leaveAfterAsking([this] { m_onClose(); });
}

QFuture<bool> TableDataScreen::confirmClose() {
    // A cancelled question, or a save that left rows pending, never answers: the tab stays.
    auto promise = async::startedPromise<bool>();
    leaveAfterAsking([promise] {
        promise->addResult(true);
        promise->finish();
    });
    return promise->future();
}

void TableDataScreen::leaveAfterAsking(std::function<void()> leave) {
    if (!m_model->hasPendingChanges()) {
        leave();
        return;
    }
    table_tools::onSettled(
        this, showUnsavedDialog(),
        [this, leave](const QString &answer) {
            if (answer == QLatin1String("discard")) {
                cancelEdit();
                m_model->clearPendingChanges();
                leave();
            } else if (answer == QLatin1String("save")) {
                table_tools::onSettled(
                    this, saveAll(),
                    [this, leave] {
                        // Rows that failed keep their edits and the screen stays, so they are
                        // not lost with it; the message names them.
                        if (!m_model->hasPendingChanges()) leave();
                    },
                    [](const QString &) {});
            }
        },
        [](const QString &) {});
}

// ---------------------------------------------------------------- insert

void TableDataScreen::showInsertDialog() {
    if (m_model->columns().isEmpty() && m_loading) {
        message(tr_("td_wait_data_loading"), true);
        return;
    }
    auto open = [this] {
        guardPendingChanges([this] {
            InsertRowDialog::Table t;
            t.session = m_session;
            t.database = m_database;
            t.table = m_table;
            t.qualifiedTable = qTable();
            t.dialect = m_dialect;
            for (const QString &c : m_model->columns())
                if (!m_autoIncrementColumns.contains(c)) t.columns << c;
            t.keyColumns = m_model->keyColumns();
            t.columnTypes = m_model->columnTypes();
            auto *dialog = new InsertRowDialog(t, this);
            table_tools::onSettled(
                this, table_tools::openDialog(dialog),
                [this](int result) {
                    if (result != QDialog::Accepted) return;
                    message(tr_("td_row_inserted"));
                    fetchData();
                },
                [](const QString &) {});
        });
    };
    if (m_model->columns().isEmpty()) {
        message(tr_("td_fetching_structure"));
        table_tools::onSettled(
            this, fetchData(),
            [this, open] {
                if (m_model->columns().isEmpty())
                    message(tr_("td_cannot_read_structure"), true);
                else
                    open();
            },
            [](const QString &) {});
        return;
    }
    open();
}

// ---------------------------------------------------------------- import

void TableDataScreen::importData() {
    guardPendingChanges([this] {
        FilePicker::openFile(this, tr_("td_import_data_tooltip"), {QStringLiteral("Data (*.csv *.json *.xlsx)")})
            .then(this, [this](const std::optional<QString> &path) {
                if (path) importFile(*path);
            });
    });
}

QFuture<void> TableDataScreen::importFile(const QString &path) {
    auto promise = async::startedPromise();
    QFuture<void> done = promise->future();
    const QString kind = table_import::kindForPath(path);
    Rows parsed;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
        const QByteArray bytes = file.readAll();
        parsed = kind == QLatin1String("xlsx") ? table_import::parseXlsx(bytes)
                                               : table_import::parseImportFile(table_import::decodeUtf8(bytes), kind);
    } catch (const std::exception &e) {
        message(tr_("td_import_failed") + QLatin1String(": ") + displayMessage(e), true);
        promise->finish();
        return done;
    }
    if (parsed.isEmpty()) {
        message(tr_("td_file_no_rows"), true);
        promise->finish();
        return done;
    }
    const table_import::ColumnMatch match = table_import::matchColumns(parsed, m_model->columns());
    if (match.mapped.isEmpty()) {
        message(tr_("td_no_matching_columns"), true);
        promise->finish();
        return done;
    }
    const auto &c = AppTheme::colors();
    auto *extra = new QWidget;
    auto *el = new QVBoxLayout(extra);
    el->setContentsMargins(0, 0, 0, 0);
    auto *mapped = new QLabel(tr_("td_mapped_columns") + QStringLiteral(": ") + match.mapped.join(QStringLiteral(", ")), extra);
    mapped->setObjectName(QStringLiteral("importMapped"));
    mapped->setFont(AppTheme::monospaceFont(9.5));
    mapped->setWordWrap(true);
    el->addWidget(mapped);
    if (!match.ignored.isEmpty()) {
        auto *ignored = new QLabel(tr_("td_ignored") + QStringLiteral(": ") + match.ignored.join(QStringLiteral(", ")), extra);
        ignored->setObjectName(QStringLiteral("importIgnored"));
        ignored->setFont(AppTheme::monospaceFont(9.5));
        ignored->setWordWrap(true);
        ignored->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.error)));
        el->addWidget(ignored);
    }
    table_tools::ConfirmSpec spec;
    spec.objectName = QStringLiteral("importConfirmDialog");
    spec.iconName = QStringLiteral("file_upload");
    spec.title = tr_("td_import") + QLatin1Char(' ') + trCount_(parsed.size(), "td_rows_q");
    spec.text =
        tr_("td_to_table") + QStringLiteral(" \"") + m_table + QStringLiteral("\" (") + kind.toUpper() + QStringLiteral(").");
    spec.extra = extra;
    spec.cancelText = tr_("td_cancel");
    spec.confirmText = tr_("td_import");
    const QStringList columns = match.mapped;
    table_tools::onSettled(
        this, table_tools::confirm(this, spec),
        [this, parsed, columns, promise](bool yes) {
            if (!yes) return promise->finish();
            struct Tally {
                int ok = 0, failed = 0;
            };
            auto tally = std::make_shared<Tally>();
            table_tools::runInTurn(
                this, int(parsed.size()),
                [this, parsed, columns, tally](int i, std::function<void()> next) {
                    table_tools::onSettled(
                        this, m_session->insertRow(m_database, m_table, table_import::insertValues(parsed[i], columns)),
                        [tally, next](qint64) {
                            ++tally->ok;
                            next();
                        },
                        [tally, next](const QString &) {
                            ++tally->failed;
                            next();
                        });
                },
                [this, tally, promise] {
                    QString text = tr_("td_import_done") + QStringLiteral(": ") + QString::number(tally->ok) + QLatin1Char(' ') +
                                   tr_("td_success");
                    if (tally->failed > 0)
                        text += QStringLiteral(", ") + QString::number(tally->failed) + QLatin1Char(' ') + tr_("td_failed");
                    text += QLatin1Char('.');
                    message(text, tally->failed > 0 && tally->ok == 0, 4000);
                    table_tools::onSettled(
                        this, fetchData(), [promise] { promise->finish(); }, [promise](const QString &) { promise->finish(); });
                });
        },
        [promise](const QString &) { promise->finish(); });
    return done;
}
