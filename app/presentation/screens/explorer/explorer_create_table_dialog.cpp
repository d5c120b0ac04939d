#include "presentation/screens/explorer/explorer_create_table_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/explorer_workspace.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using namespace ExplorerUi;
using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QString createFieldStyle() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px; padding: 3px 6px; color: %3; }"
                          "QLineEdit:focus { border-color: %4; }")
        .arg(css(c.surfaceContainer), css(withOpacity(c.outlineVariant, 0.8)), css(c.onSurface), css(c.primary));
}

} // namespace

ExplorerCreateTableDialog::ExplorerCreateTableDialog(ExplorerWorkspace *screen, const QString &database)
    : CardDialog(screen, 700, QStringLiteral("explorerCreateTableDialog")), m_screen(screen), m_database(database),
      m_target(screen->sqlTarget()), m_types(ExplorerSql::columnTypes(m_target)) {
    const auto &c = AppTheme::colors();
    setDismissible(false);
    setWidthRule([](int windowWidth) { return qBound(500, int(windowWidth * 0.7), 900); });
    setFixedHeightFraction(0.8);
    m_columns << ExplorerSql::initialColumn();

    auto *title = setTitle(QString(), QString());
    while (title->count()) delete title->takeAt(0)->widget();
    title->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), c.primary, 24));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(Kit::label(tr_("dbx_create_new_table"), c.onSurface, Kit::pt(12.5), 700));
    texts->addWidget(
        Kit::label(tr_("dbx_database_label") + QStringLiteral(": ") + database, c.onSurfaceVariant, Kit::pt(8.5), 500));
    title->addLayout(texts, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18);
    close->setObjectName(QStringLiteral("createTableClose"));
    connect(close, &QPushButton::clicked, this, &ExplorerCreateTableDialog::leave);
    title->addWidget(close);

    content()->addWidget(Kit::caption(tr_("dbx_table_name_label"), AppTheme::colors().onSurfaceVariant, Kit::pt(7.5), 700, 0.6));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("createTableName"));
    m_name->setPlaceholderText(tr_("dbx_table_name_example_hint"));
    m_name->setStyleSheet(createFieldStyle());
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    content()->addWidget(m_name);

    auto *colsHead = new QHBoxLayout;
    colsHead->addWidget(Kit::caption(tr_("dbx_columns_label"), AppTheme::colors().onSurfaceVariant, Kit::pt(7.5), 700, 0.6), 1);
    auto *add = Kit::textButton(tr_("dbx_add_column"));
    add->setObjectName(QStringLiteral("createTableAddColumn"));
    Kit::setButtonIcon(add, QStringLiteral("add"), c.primary, 16);
    connect(add, &QPushButton::clicked, this, &ExplorerCreateTableDialog::addColumn);
    colsHead->addWidget(add);
    content()->addLayout(colsHead);

    auto *gridHead = new QHBoxLayout;
    gridHead->setSpacing(6);
    const QList<QPair<QString, int>> heads = {{"Name", 3}, {"Type", 2}, {"Length", 1},  {"NN", 1},
                                              {"PK", 1},   {"AI", 1},   {"Default", 2}, {"", 1}};
    for (const auto &[text, share] : heads)
        gridHead->addWidget(Kit::caption(text, AppTheme::colors().onSurfaceVariant, Kit::pt(7.5), 700, 0.6), share);
    content()->addLayout(gridHead);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    content()->addLayout(m_rows);

    content()->addWidget(Kit::caption(tr_("dbx_sql_preview"), AppTheme::colors().onSurfaceVariant, Kit::pt(7.5), 700, 0.6));
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("createTablePreview"));
    m_preview->setFont(AppTheme::monospaceFont(9.5));
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_preview->setWordWrap(true);
    m_preview->setStyleSheet(QStringLiteral("background: #0F172A; color: #A7F3D0; border-radius: 8px; padding: 12px;"));
    content()->addWidget(m_preview);

    m_errorBox = new QWidget;
    m_errorBox->setObjectName(QStringLiteral("createTableErrorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    m_errorBox->setStyleSheet(QStringLiteral("#createTableErrorBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(css(withOpacity(kRed, 0.10)), css(withOpacity(kRed, 0.35))));
    {
        auto *row = new QHBoxLayout(m_errorBox);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), kRed, 18), 0, Qt::AlignTop);
        m_errorLabel = Kit::label(QString(), c.onSurface, Kit::pt(9));
        m_errorLabel->setObjectName(QStringLiteral("createTableError"));
        m_errorLabel->setWordWrap(true);
        m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(m_errorLabel, 1);
    }
    content()->addWidget(m_errorBox);
    content()->addStretch();

    auto *templates = new QPushButton(Kit::buttonText(tr_("dbx_template")));
    templates->setObjectName(QStringLiteral("createTableTemplate"));
    templates->setToolTip(tr_("dbx_quick_template"));
    templates->setCursor(Qt::PointingHandCursor);
    Kit::setButtonIcon(templates, QStringLiteral("auto_awesome"), kViolet, 16);
    templates->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 9px; padding: 7px 12px;"
                       " background: transparent; }")
            .arg(css(kViolet), css(withOpacity(kViolet, 0.4))));
    connect(templates, &QPushButton::clicked, this, [this, templates] {
        const QList<MenuEntry> entries = {
            {QStringLiteral("basic"), QStringLiteral("Basic (id + timestamps)"), {}, QStringLiteral("schedule"), kViolet},
            {QStringLiteral("laravel"), QStringLiteral("Laravel Style"), {}, QStringLiteral("code"), kViolet},
            {QStringLiteral("uuid"), QStringLiteral("UUID-based"), {}, QStringLiteral("fingerprint"), kViolet},
        };
        // Opens above the button.
        QMenu *menu = popupMenu(
            this, templates->mapToGlobal(QPoint(0, 0)), entries, [this](const QString &key) { applyPreset(key); },
            QStringLiteral("createTableTemplateMenu"));
        menu->move(templates->mapToGlobal(QPoint(0, -menu->sizeHint().height() - 4)));
    });
    actions()->insertWidget(0, templates);
    m_cancel = Kit::textButton(tr_("dbx_cancel"));
    m_cancel->setObjectName(QStringLiteral("dialogCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &ExplorerCreateTableDialog::leave);
    actions()->addWidget(m_cancel);
    m_create = Kit::filledButton(c.primary, QStringLiteral("check"), tr_("dbx_create_table"));
    m_create->setObjectName(QStringLiteral("dialogConfirm"));
    connect(m_create, &QPushButton::clicked, this, &ExplorerCreateTableDialog::doCreate);
    actions()->addWidget(m_create);

    rebuildRows();
    refresh();
}

QString ExplorerCreateTableDialog::previewText() const { return m_preview->text(); }
QString ExplorerCreateTableDialog::errorText() const { return m_error; }

void ExplorerCreateTableDialog::applyPreset(const QString &preset) {
    m_columns.clear();
    ExplorerSql::applyPreset(m_target, m_columns, preset);
    rebuildRows();
    refresh();
}

void ExplorerCreateTableDialog::addColumn() {
    m_columns << ExplorerSql::addedColumn();
    rebuildRows();
    refresh();
}

void ExplorerCreateTableDialog::removeColumn(int index) {
    if (m_columns.size() < 2 || index < 0 || index >= m_columns.size()) return;
    m_columns.removeAt(index);
    rebuildRows();
    refresh();
}

void ExplorerCreateTableDialog::setColumn(int index, const ExplorerSql::ColumnDef &column) {
    if (index < 0 || index >= m_columns.size()) return;
    m_columns[index] = column;
    rebuildRows();
    refresh();
}

void ExplorerCreateTableDialog::rebuildRows() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_rows);
    m_removeButtons.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("createTableRow"));
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(
            QStringLiteral("#createTableRow { border-bottom: 1px solid %1; }").arg(css(withOpacity(c.outlineVariant, 0.4))));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 5, 0, 5);
        row->setSpacing(6);
        const ExplorerSql::ColumnDef &col = m_columns[i];
        auto *name = new QLineEdit(col.name);
        name->setObjectName(QStringLiteral("columnName"));
        name->setPlaceholderText(QStringLiteral("column_name"));
        name->setStyleSheet(createFieldStyle());
        connect(name, &QLineEdit::textChanged, this, [this, i](const QString &t) {
            m_columns[i].name = t;
            refresh();
        });
        row->addWidget(name, 3);
        auto *type = new QComboBox;
        type->setObjectName(QStringLiteral("columnType"));
        type->addItems(m_types);
        type->setCurrentIndex(qMax(0, m_types.indexOf(col.type)));
        if (!m_types.contains(col.type)) m_columns[i].type = m_types.value(0);
        connect(type, &QComboBox::currentTextChanged, this, [this, i](const QString &t) {
            m_columns[i].type = t;
            refresh();
        });
        row->addWidget(type, 2);
        auto *length = new QLineEdit(col.length);
        length->setObjectName(QStringLiteral("columnLength"));
        length->setPlaceholderText(QStringLiteral("—"));
        length->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        length->setStyleSheet(createFieldStyle());
        connect(length, &QLineEdit::textChanged, this, [this, i](const QString &t) {
            m_columns[i].length = t;
            refresh();
        });
        row->addWidget(length, 1);
        auto box = [&](bool value, const QColor &color, const QString &objectName, std::function<void(bool)> set) {
            auto *cb = new QCheckBox;
            cb->setObjectName(objectName);
            cb->setChecked(value);
            cb->setStyleSheet(
                QStringLiteral("QCheckBox::indicator:checked { background: %1; border: 1px solid %1; border-radius: 3px; }")
                    .arg(css(color)));
            connect(cb, &QCheckBox::toggled, this, [this, set](bool on) {
                set(on);
                refresh();
            });
            auto *holder = new QWidget;
            auto *h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(cb, 0, Qt::AlignCenter);
            row->addWidget(holder, 1);
        };
        box(col.notNull, c.primary, QStringLiteral("columnNotNull"), [this, i](bool on) { m_columns[i].notNull = on; });
        box(col.primaryKey, kAmber, QStringLiteral("columnPrimaryKey"), [this, i](bool on) { m_columns[i].primaryKey = on; });
        box(col.autoIncrement, kGreen, QStringLiteral("columnAutoIncrement"),
            [this, i](bool on) { m_columns[i].autoIncrement = on; });
        auto *def = new QLineEdit(col.defaultValue);
        def->setObjectName(QStringLiteral("columnDefault"));
        def->setPlaceholderText(QStringLiteral("NULL"));
        def->setStyleSheet(createFieldStyle());
        connect(def, &QLineEdit::textChanged, this, [this, i](const QString &t) {
            m_columns[i].defaultValue = t;
            refresh();
        });
        row->addWidget(def, 2);
        auto *remove = Kit::iconButton(QStringLiteral("remove_circle_outline"), kRed, QString(), 16);
        remove->setObjectName(QStringLiteral("columnRemove"));
        connect(remove, &QPushButton::clicked, this, [this, i] { removeColumn(i); });
        auto *holder = new QWidget;
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(remove, 0, Qt::AlignCenter);
        row->addWidget(holder, 1);
        m_removeButtons << remove;
        m_rows->addWidget(line);
    }
}

void ExplorerCreateTableDialog::setError(const QString &text) {
    m_error = text;
    refresh();
}

void ExplorerCreateTableDialog::refresh() {
    m_preview->setText(ExplorerSql::createTableSql(m_target, m_name->text(), m_database, m_columns).sql);
    for (QPushButton *b : m_removeButtons) b->setEnabled(m_columns.size() >= 2);
    m_errorBox->setVisible(!m_error.isEmpty());
    m_errorLabel->setText(m_error);
    m_cancel->setEnabled(!m_creating);
    m_create->setEnabled(!m_creating && !m_name->text().trimmed().isEmpty());
    m_create->setText(m_creating ? tr_("dbx_creating") : tr_("dbx_create_table"));
}

void ExplorerCreateTableDialog::doCreate() { (void)create(); }

QFuture<bool> ExplorerCreateTableDialog::create() {
    if (m_creating) return m_running;
    const QString typed = m_name->text().trimmed();
    if (typed.isEmpty()) {
        setError(tr_("dbx_table_name_required"));
        return async::ready(false);
    }
    bool anyColumn = false;
    for (const auto &col : m_columns)
        if (!col.name.trimmed().isEmpty()) anyColumn = true;
    if (!anyColumn) {
        setError(tr_("dbx_min_one_column"));
        return async::ready(false);
    }
    const auto result = ExplorerSql::createTableSql(m_target, typed, m_database, m_columns);
    if (!result.badLengthColumn.isEmpty()) {
        setError(localized(QStringLiteral("Panjang kolom \"%1\" harus berupa angka (misalnya 255 atau 10,2)."),
                           QStringLiteral("The length of column \"%1\" must be a number (for example 255 or 10,2)."))
                     .arg(result.badLengthColumn));
        return async::ready(false);
    }
    if (!m_screen || !m_screen->session()) return async::ready(false);
    m_creating = true;
    m_error.clear();
    refresh();
    QPointer<ExplorerCreateTableDialog> self(this);
    QPointer<ExplorerWorkspace> screen = m_screen;
    const QString database = m_database;
    const QFuture<void> ran = m_screen->session()->executeRawSql(result.sql, database);
    m_running = async::ended(ran).then(qApp, [self, screen, database, typed, ran] {
        if (const auto error = async::errorOf(ran)) {
            if (self) {
                self->m_creating = false;
                self->setError(displayMessage(error));
            }
            return false;
        }
        if (self) {
            self->m_discarded = true; // created: nothing left to ask about
            self->close();
        }
        if (screen) {
            screen->loadTables(database);
            screen->showMessage(QStringLiteral("✅ ") + tr_("dbx_table_prefix") + QStringLiteral(" \"") + typed +
                                    QStringLiteral("\" ") + tr_("dbx_created_success"),
                                3000, kGreen);
        }
        return true;
    });
    return m_running;
}

bool ExplorerCreateTableDialog::hasUnsavedChanges() const {
    if (m_discarded) return false;
    return !m_name->text().trimmed().isEmpty() || m_columns != QList<ExplorerSql::ColumnDef>{ExplorerSql::initialColumn()};
}

QString ExplorerCreateTableDialog::unsavedSummary() const {
    return tr_("unsaved_new_table") + QStringLiteral(": ") + m_database + u'.' + m_name->text().trimmed();
}

void ExplorerCreateTableDialog::leave() {
    // While the statement runs, closing leaves at once; its answer still reports to the screen.
    if (m_creating) {
        close();
        return;
    }
    Unsaved::leaveAsking(this, [this] { close(); });
}
