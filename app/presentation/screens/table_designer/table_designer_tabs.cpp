#include "presentation/screens/table_designer/table_designer_tabs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/log.h"
#include "domain/services/db/base_session.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

// A line that runs an action when pressed anywhere not taken by a control.
class TapLine : public QWidget {
public:
    TapLine(QWidget *parent, std::function<void()> onTap) : QWidget(parent), m_onTap(std::move(onTap)) {
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (m_onTap) m_onTap();
        e->accept();
    }

private:
    std::function<void()> m_onTap;
};

// A cell of a list line: plain text in the inherited font, or monospaced for names of columns.
QLabel *cellLabel(const QString &text, QWidget *parent, const QColor &color, bool mono = false) {
    auto *l = Kit::label(text, color, mono ? AppTheme::monospaceFont(9.5) : parent->font(), parent);
    l->setMinimumWidth(20);
    return l;
}

QLineEdit *inlineField(const QString &text, const QString &hint, QWidget *parent, const char *name = nullptr) {
    auto *e = new QLineEdit(text, parent);
    e->setCursorPosition(0); // a long default shows its start, not its end
    if (name) e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(hint);
    e->setMinimumWidth(30);
    QFont f = e->font();
    f.setPointSizeF(9.5);
    e->setFont(f);
    return e;
}

QComboBox *inlineDropdown(const QString &value, const QStringList &options, QWidget *parent, const char *name = nullptr) {
    auto *box = new QComboBox(parent);
    if (name) box->setObjectName(QString::fromLatin1(name));
    box->addItems(options);
    box->setCurrentIndex(std::max(0, int(options.indexOf(value))));
    box->setMinimumWidth(40);
    return box;
}


QString editRowStyle() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("background: %1; border-top: 1px solid %2; border-bottom: 1px solid %2;")
        .arg(AppTheme::css(AppTheme::withOpacity(c.primaryContainer, 0.6)), AppTheme::css(c.primary));
}

QWidget *scrollList(QWidget *parent, QVBoxLayout **listOut) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *l = new QVBoxLayout(inner);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    scroll->setWidget(inner);
    *listOut = l;
    return scroll;
}

QWidget *notice(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("designerNotice"));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 6px 10px; margin: 6px; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(QColor(0xF59E0B), 0.14)), AppTheme::css(c.onSurface)));
    return l;
}

} // namespace

namespace designer_ui {

QString denseStyle() {
    return QStringLiteral("QLineEdit { padding: 3px 8px; min-height: 22px; } QComboBox { padding: 2px 8px; min-height: 22px; }");
}

QToolButton *toolBtn(const QString &icon, const QString &tooltip, const QColor &color, std::function<void()> onTap,
                     QWidget *parent, const QString &objectName) {
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    b->setIcon(MaterialIcons::icon(icon, color, 16));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(30, 30);
    b->setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 6px; background: transparent; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(color, 0.4))));
    if (onTap) QObject::connect(b, &QToolButton::clicked, b, [onTap] { onTap(); });
    return b;
}

QColor badgeColor(const QString &text) {
    const QString t = text.toUpper();
    const auto &c = AppTheme::colors();
    if (t == QLatin1String("UNIQUE")) return QColor(0x8B5CF6);
    if (t == QLatin1String("PRIMARY")) return QColor(0xF59E0B);
    if (t == QLatin1String("CASCADE")) return QColor(0x10B981);
    if (t == QLatin1String("SET NULL")) return QColor(0x3B82F6);
    if (t == QLatin1String("RESTRICT") || t == QLatin1String("NO ACTION")) return c.outline;
    if (t == QLatin1String("INSERT")) return QColor(0x10B981);
    if (t == QLatin1String("UPDATE")) return QColor(0xF59E0B);
    if (t == QLatin1String("DELETE")) return QColor(0xEF4444);
    return c.primary;
}

QLabel *badge(const QString &text, QWidget *parent) {
    auto *l = Kit::badge(text, badgeColor(text), Kit::pt(8), QFont::Bold, {.tint = 0.12, .radius = 5, .padY = 2}, parent);
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

QWidget *emptyState(const QString &text, const QString &icon, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("emptyState"));
    auto *l = new QVBoxLayout(w);
    l->addStretch(1);
    l->addWidget(Kit::iconLabel(icon, c.outline, 40, w), 0, Qt::AlignCenter);
    auto *t = cellLabel(text, w, c.onSurfaceVariant);
    t->setObjectName(QStringLiteral("emptyStateText"));
    l->addWidget(t, 0, Qt::AlignCenter);
    l->addStretch(1);
    return w;
}

void alignCells(QHBoxLayout *line, int trailing) {
    line->setSpacing(6);
    for (int i = 0; i < line->count(); ++i) {
        if (line->stretch(i) <= 0) continue;
        if (QWidget *w = line->itemAt(i)->widget()) w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
    }
    if (trailing > 0) line->addSpacing(trailing);
}

QWidget *headerRow(const QStringList &labels, const QList<int> &weights, QWidget *parent, int trailing) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("designerHeader"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#designerHeader { background: %1; }").arg(AppTheme::css(c.surfaceContainerHigh)));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(10, 6, 10, 6);
    l->setSpacing(6);
    for (int i = 0; i < labels.size(); ++i) {
        auto *lab = cellLabel(labels[i].toUpper(), w, c.onSurfaceVariant);
        QFont f = lab->font();
        f.setPointSizeF(7.5);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        lab->setFont(f);
        l->addWidget(lab, i < weights.size() ? weights[i] : 1);
    }
    alignCells(l, trailing);
    return w;
}

} // namespace designer_ui

QList<Row> PendingObjects::all() const {
    QList<Row> out;
    for (const Row &r : existing)
        if (!dropped.contains(r.text(key))) out << r;
    return out << added;
}

int PendingObjects::kept() const {
    int n = 0;
    for (const Row &r : existing)
        if (!dropped.contains(r.text(key))) ++n;
    return n;
}

void PendingObjects::takeOut(int position) {
    const int k = kept();
    if (position < k)
        dropped << all()[position].text(key);
    else if (position - k < added.size())
        added.removeAt(position - k);
}

QStringList DesignerContext::columnNames() const {
    QStringList out;
    if (!changes) return out;
    for (const FieldRowPtr &f : changes->fields)
        if (!f->name.isEmpty()) out << f->name;
    return out;
}

// ---------------------------------------------------------------- fields

DesignerFieldsTab::DesignerFieldsTab(DesignerContext ctx, QStringList types, QWidget *parent)
    : QWidget(parent), m_ctx(std::move(ctx)), m_types(std::move(types)) {
    setObjectName(QStringLiteral("designerFieldsTab"));
    setStyleSheet(designer_ui::denseStyle());
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (m_ctx.dialect == SqlDialect::sqlite)
        col->addWidget(notice(
            QStringLiteral("SQLite can rename, add and drop columns. Changing the type, NOT NULL, default or comment of an "
                           "existing column needs the table rebuilt, which the designer does not do."),
            this));
    col->addWidget(designer_ui::headerRow({"Name", "Type", "Length", "Dec", "Not Null", "PK", "Default", "Comment", ""},
                                          {3, 2, 2, 1, 2, 1, 2, 3, 1}, this));
    col->addWidget(scrollList(this, &m_lines), 1);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(10, 6, 10, 6);
    auto *add = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), c.primary, 16), QStringLiteral("Add Field"), this);
    add->setObjectName(QStringLiteral("addFieldButton"));
    add->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px; padding: 5px 12px; color: %2; }")
            .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.5)), AppTheme::css(c.primary)));
    connect(add, &QPushButton::clicked, this, &DesignerFieldsTab::addField);
    bar->addWidget(add);
    bar->addStretch(1);
    col->addLayout(bar);
    rebuild();
}

void DesignerFieldsTab::markEdited(const FieldRowPtr &row) {
    if (row->isExisting && !m_ctx.changes->modified.contains(row)) {
        m_ctx.changes->modified << row;
        if (QWidget *line = findChild<QWidget *>(QStringLiteral("fieldLine_%1").arg(quintptr(row.get()))))
            line->setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                                    .arg(line->objectName(), AppTheme::css(AppTheme::withOpacity(QColor(0xF59E0B), 0.08))));
    }
    if (m_ctx.changed) m_ctx.changed();
}

void DesignerFieldsTab::addField() {
    m_ctx.changes->added << std::make_shared<FieldRow>(FieldRow::empty());
    rebuild();
    if (m_ctx.changed) m_ctx.changed();
}

void DesignerFieldsTab::deleteRow(const FieldRowPtr &rowRef) {
    const FieldRowPtr row = rowRef; // the caller's reference may point into the lists changed here
    if (m_ctx.changes->added.removeAll(row) == 0) {
        m_ctx.changes->dropped << row;
        m_ctx.changes->fields.removeAll(row);
        m_ctx.changes->modified.removeAll(row);
    }
    rebuild();
    if (m_ctx.changed) m_ctx.changed();
}

void DesignerFieldsTab::rebuild() {
    Kit::clearLayout(m_lines);
    for (const FieldRowPtr &f : m_ctx.changes->fields) m_lines->addWidget(lineFor(f, false));
    for (const FieldRowPtr &f : m_ctx.changes->added) m_lines->addWidget(lineFor(f, true));
    m_lines->addStretch(1);
}

QWidget *DesignerFieldsTab::lineFor(const FieldRowPtr &row, bool isNew) {
    const auto &c = AppTheme::colors();
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("fieldLine_%1").arg(quintptr(row.get())));
    line->setAttribute(Qt::WA_StyledBackground);
    QString tint = QStringLiteral("transparent");
    if (isNew)
        tint = AppTheme::css(AppTheme::withOpacity(c.primaryContainer, 0.15 * 255 / qMax(1, c.primaryContainer.alpha())));
    else if (m_ctx.changes->modified.contains(row))
        tint = AppTheme::css(AppTheme::withOpacity(QColor(0xF59E0B), 0.08));
    line->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                            .arg(line->objectName(), tint, AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    auto *l = new QHBoxLayout(line);
    l->setContentsMargins(10, 3, 10, 3);
    l->setSpacing(6);
    const bool sqliteExisting = m_ctx.dialect == SqlDialect::sqlite && !isNew;
    QPointer<DesignerFieldsTab> self(this);
    auto edited = [self, row] {
        if (self) self->markEdited(row);
    };

    auto *name = inlineField(row->name, QStringLiteral("column_name"), line, "fieldName");
    connect(name, &QLineEdit::textEdited, line, [row, edited](const QString &t) {
        row->name = t;
        edited();
    });
    l->addWidget(name, 3);

    // A declared type the list lacks (SQLite's NVARCHAR, PostgreSQL's MONEY) joins this column's
    // choices: the first entry in its place would show, and on a save write, a type it never had.
    QStringList types = m_types;
    if (!row->type.isEmpty() && !types.contains(row->type)) types.prepend(row->type);
    auto *type = inlineDropdown(row->type, types, line, "fieldType");
    // The list names base types only; what else the loaded type says (UNSIGNED, ENUM values)
    // is kept while the base type stays, and shown here.
    if (!isNew && (!row->typeSuffix.isEmpty() || !m_types.contains(row->originalType)))
        type->setToolTip(QStringLiteral("Loaded as ") + row->originalType +
                         (row->originalLength.isEmpty()
                              ? QString()
                              : QLatin1Char('(') + row->originalLength +
                                    (row->originalDecimals.isEmpty() ? QString() : QLatin1Char(',') + row->originalDecimals) +
                                    QLatin1Char(')')) +
                         row->typeSuffix);
    connect(type, &QComboBox::activated, line, [row, edited, type](int i) {
        row->type = type->itemText(i);
        edited();
    });
    l->addWidget(type, 2);

    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), line);
    auto *length = inlineField(row->length, QStringLiteral("255"), line, "fieldLength");
    length->setValidator(digits);
    connect(length, &QLineEdit::textEdited, line, [row, edited](const QString &t) {
        row->length = t;
        edited();
    });
    l->addWidget(length, 2);
    auto *decimals = inlineField(row->decimals, QStringLiteral("0"), line, "fieldDecimals");
    decimals->setValidator(digits);
    connect(decimals, &QLineEdit::textEdited, line, [row, edited](const QString &t) {
        row->decimals = t;
        edited();
    });
    l->addWidget(decimals, 1);

    auto *notNull = new QCheckBox(line);
    notNull->setObjectName(QStringLiteral("fieldNotNull"));
    notNull->setChecked(row->notNull);
    connect(notNull, &QCheckBox::toggled, line, [row, edited](bool on) {
        row->notNull = on;
        edited();
    });
    l->addWidget(notNull, 2);

    auto *pk = new QLabel(line);
    if (row->isPrimaryKey && !isNew)
        pk->setPixmap(MaterialIcons::pixmap(QStringLiteral("vpn_key"), QColor(0xF59E0B), 14, line->devicePixelRatioF()));
    l->addWidget(pk, 1);

    auto *dflt = inlineField(row->defaultValue, QString(), line, "fieldDefault");
    connect(dflt, &QLineEdit::textEdited, line, [row, edited](const QString &t) {
        row->defaultValue = t;
        edited();
    });
    l->addWidget(dflt, 2);
    auto *comment = inlineField(row->comment, QString(), line, "fieldComment");
    connect(comment, &QLineEdit::textEdited, line, [row, edited](const QString &t) {
        row->comment = t;
        edited();
    });
    l->addWidget(comment, 3);

    if (sqliteExisting)
        for (QWidget *w : {static_cast<QWidget *>(type), static_cast<QWidget *>(length), static_cast<QWidget *>(decimals),
                           static_cast<QWidget *>(notNull), static_cast<QWidget *>(dflt), static_cast<QWidget *>(comment)}) {
            w->setEnabled(false);
            w->setToolTip(QStringLiteral("SQLite cannot change this on an existing column"));
        }
    if (m_ctx.dialect == SqlDialect::sqlite && isNew) {
        comment->setEnabled(false);
        comment->setToolTip(QStringLiteral("SQLite has no column comments"));
    }

    auto *del = new QToolButton(line);
    del->setObjectName(QStringLiteral("fieldDelete"));
    del->setAutoRaise(true);
    del->setIcon(MaterialIcons::icon(QStringLiteral("delete_outline"), c.error, 16));
    connect(del, &QToolButton::clicked, this, [self, row] {
        if (self)
            QTimer::singleShot(0, self, [self, row] {
                if (self) self->deleteRow(row);
            });
    });
    l->addWidget(del, 1);
    designer_ui::alignCells(l);
    return line;
}

// ---------------------------------------------------------------- object lists

DesignerObjectTab::DesignerObjectTab(DesignerContext ctx, Spec spec, QWidget *parent)
    : QWidget(parent), m_ctx(std::move(ctx)), m_spec(std::move(spec)) {
    setObjectName(m_spec.objectName);
    setStyleSheet(designer_ui::denseStyle());
    const auto &c = AppTheme::colors();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (!m_spec.notice.isEmpty()) m_column->addWidget(notice(m_spec.notice, this));
    m_column->addWidget(designer_ui::headerRow(m_spec.headers, m_spec.weights, this, m_spec.trailing));
    m_listView = scrollList(this, &m_list);
    m_column->addWidget(m_listView, 1);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(10, 6, 10, 6);
    m_addButton = designer_ui::toolBtn(QStringLiteral("add"), m_spec.addTip, m_spec.canAdd ? c.primary : c.outline,
                                       m_spec.canAdd ? std::function<void()>([this] { addNew(); }) : std::function<void()>(),
                                       this, m_spec.addName);
    m_addButton->setEnabled(m_spec.canAdd);
    bar->addWidget(m_addButton);
    m_deleteButton = designer_ui::toolBtn(
        QStringLiteral("remove"), QStringLiteral("Delete"), c.error, [this] { remove(); }, this, m_spec.deleteName);
    bar->addWidget(m_deleteButton);
    if (!m_spec.cancelName.isEmpty()) {
        m_cancelButton = designer_ui::toolBtn(
            QStringLiteral("close"), QStringLiteral("Cancel"), c.onSurfaceVariant, [this] { cancel(); }, this, m_spec.cancelName);
        bar->addWidget(m_cancelButton);
    }
    bar->addStretch(1);
    m_column->addLayout(bar);
}

QList<Row> DesignerObjectTab::all() const { return objects().all(); }

int DesignerObjectTab::keptExistingCount() const { return objects().kept(); }

void DesignerObjectTab::remove() {
    if (!m_selected) return;
    objects().takeOut(*m_selected);
    m_selected.reset();
    m_editing = false;
    rebuild();
    if (m_ctx.changed) m_ctx.changed();
}

void DesignerObjectTab::cancel() {
    m_selected.reset();
    m_editing = false;
    rebuild();
}

void DesignerObjectTab::commit(const Row &row) {
    if (m_selected) objects().takeOut(*m_selected);
    objects().added << row;
    m_selected.reset();
    m_editing = false;
    rebuild();
    if (m_ctx.changed) m_ctx.changed();
}

void DesignerObjectTab::rebuild() {
    const auto &c = AppTheme::colors();
    detachEditors();
    Kit::clearLayout(m_list);
    const QList<Row> rows = all();
    const int kept = keptExistingCount();
    const bool inlineEdit = editsInline();
    const int entries = int(rows.size()) + (inlineEdit && m_editing && !m_selected ? 1 : 0);
    if (entries == 0) m_list->addWidget(designer_ui::emptyState(tr_(m_spec.emptyKey), m_spec.emptyIcon, this), 1);
    for (int i = 0; i < entries; ++i) {
        const bool edit = inlineEdit && ((m_selected && *m_selected == i) || i == rows.size());
        m_list->addWidget(edit ? editLine() : objectLine(rows[i], i, kept));
    }
    if (entries > 0) m_list->addStretch(1);
    const bool deletable = canDelete();
    m_deleteButton->setEnabled(deletable);
    m_deleteButton->setIcon(MaterialIcons::icon(QStringLiteral("remove"), deletable ? c.error : c.outline, 16));
    if (m_cancelButton) m_cancelButton->setVisible(m_editing);
    afterRebuild();
}

QWidget *DesignerObjectTab::objectLine(const Row &row, int position, int kept) {
    const auto &c = AppTheme::colors();
    auto *line = new TapLine(nullptr, [this, position] { select(position); });
    line->setObjectName(m_spec.rowName + QString::number(position));
    QString tint = QStringLiteral("transparent");
    if (m_spec.marksSelection && m_selected && *m_selected == position)
        tint = AppTheme::css(AppTheme::withOpacity(c.primary, 0.18));
    else if (position >= kept)
        tint = AppTheme::css(AppTheme::withOpacity(c.primary, 0.05));
    line->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                            .arg(line->objectName(), tint, AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    auto *cells = new QHBoxLayout(line);
    cells->setContentsMargins(10, 7, 10, 7);
    fillLine(line, cells, row);
    designer_ui::alignCells(cells, m_spec.trailing);
    return line;
}

QPushButton *DesignerObjectTab::applyButton(const QString &objectName, QWidget *parent, std::function<void()> apply) {
    const auto &c = AppTheme::colors();
    auto *button = table_tools::filledButton(QStringLiteral("Apply"), c.primary, c.onPrimary, parent);
    button->setObjectName(objectName);
    button->setIcon(MaterialIcons::icon(QStringLiteral("check"), c.onPrimary, 14));
    // Applied on a later turn: applying rebuilds the list, and with it this button's line.
    connect(button, &QPushButton::clicked, this, [this, apply = std::move(apply)] { QTimer::singleShot(0, this, apply); });
    return button;
}

QWidget *DesignerObjectTab::editLine() {
    auto *line = new QWidget;
    line->setObjectName(m_spec.editRowName);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(m_spec.editRowName, editRowStyle()));
    auto *cells = new QHBoxLayout(line);
    cells->setContentsMargins(10, 5, 10, 5);
    fillEditLine(line, cells);
    designer_ui::alignCells(cells);
    return line;
}

// ---------------------------------------------------------------- indexes

DesignerIndexesTab::DesignerIndexesTab(DesignerContext ctx, QWidget *parent)
    : DesignerObjectTab(std::move(ctx),
                        {.objectName = QStringLiteral("designerIndexesTab"),
                         .headers = {"Name", "Fields / Columns", "Type", "Method"},
                         .weights = {3, 5, 2, 2},
                         .trailing = designer_ui::kApplyWidth + 6,
                         .rowName = QStringLiteral("indexRow"),
                         .editRowName = QStringLiteral("indexEditRow"),
                         .emptyKey = "tdesign_no_index",
                         .emptyIcon = QStringLiteral("route"),
                         .addTip = QStringLiteral("Add Index"),
                         .addName = QStringLiteral("addIndexButton"),
                         .deleteName = QStringLiteral("deleteIndexButton"),
                         .cancelName = QStringLiteral("cancelIndexButton")},
                        parent) {
    m_name = new QLineEdit(this);
    m_name->hide();
    m_name->setObjectName(QStringLiteral("indexName"));
    m_name->setPlaceholderText(QStringLiteral("Index name..."));
    rebuild();
}

PendingObjects DesignerIndexesTab::objects() const {
    DesignerChanges &c = *m_ctx.changes;
    return PendingObjects{c.existingIndexes, c.droppedIndexes, c.addedIndexes, QStringLiteral("Key_name")};
}

bool DesignerIndexesTab::isPrimary(const QString &name) const {
    return name == QLatin1String("PRIMARY") || m_ctx.changes->primaryIndexNames.contains(name);
}

void DesignerIndexesTab::select(int position) {
    const QList<Row> rows = all();
    if (position < 0 || position >= rows.size()) return;
    const Row &r = rows[position];
    m_selected = position;
    m_editing = true;
    m_name->setText(r.text(QStringLiteral("Key_name")));
    m_indexType = r.text(QStringLiteral("Index_type")).toUpper() == QLatin1String("FULLTEXT") ? QStringLiteral("FULLTEXT")
                  : r.text(QStringLiteral("Non_unique")) == QLatin1String("0")                ? QStringLiteral("UNIQUE")
                                                                                              : QStringLiteral("NORMAL");
    m_selectedColumns = table_ddl::indexColumnNames(r.text(QStringLiteral("Fields")));
    rebuild();
}

void DesignerIndexesTab::addNew() {
    m_selected.reset();
    m_editing = true;
    m_name->clear();
    m_indexType = QStringLiteral("NORMAL");
    m_selectedColumns.clear();
    rebuild();
}

void DesignerIndexesTab::setIndexType(const QString &type) { m_indexType = type; }

void DesignerIndexesTab::toggleColumn(const QString &column) {
    if (m_selectedColumns.contains(column))
        m_selectedColumns.removeAll(column);
    else
        m_selectedColumns << column;
}

void DesignerIndexesTab::apply() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || m_selectedColumns.isEmpty()) return;
    Row row{{QStringLiteral("Key_name"), name},
            {QStringLiteral("Fields"), table_ddl::indexFields(m_selectedColumns, m_ctx.dialect)},
            {QStringLiteral("Non_unique"), m_indexType == QLatin1String("UNIQUE") ? QStringLiteral("0") : QStringLiteral("1")},
            {QStringLiteral("Index_type"),
             m_indexType == QLatin1String("FULLTEXT") ? QStringLiteral("FULLTEXT") : QStringLiteral("BTREE")},
            {QStringLiteral("Comment"), QString()}};
    if (m_selected) {
        // An edited index keeps its comment: the tab has no field for it.
        const QList<Row> rows = all();
        if (*m_selected < rows.size()) row.set(QStringLiteral("Comment"), rows[*m_selected].value(QStringLiteral("Comment")));
    }
    commit(row);
}

void DesignerIndexesTab::remove() {
    if (m_selected && isPrimary(all()[*m_selected].text(QStringLiteral("Key_name")))) return;
    DesignerObjectTab::remove();
}

void DesignerIndexesTab::openColumnPicker() {
    const auto &c = AppTheme::colors();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("indexColumnPicker"));
    dialog->setWindowTitle(QStringLiteral("Select Index Columns"));
    dialog->setMinimumWidth(300);
    auto *col = new QVBoxLayout(dialog);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(dialog);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("dns"), c.primary, 18, dialog->devicePixelRatioF()));
    titleRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Select Index Columns"), dialog);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    titleRow->addWidget(title, 1);
    col->addLayout(titleRow);
    const QStringList columns = m_ctx.columnNames();
    auto *listBox = new QWidget(dialog);
    auto *lines = new QVBoxLayout(listBox);
    lines->setContentsMargins(0, 0, 0, 0);
    col->addWidget(listBox);
    auto fill = std::make_shared<std::function<void()>>();
    QPointer<DesignerIndexesTab> self(this);
    *fill = [self, lines, listBox, columns, fill, c] {
        if (!self) return;
        Kit::clearLayout(lines);
        if (columns.isEmpty())
            lines->addWidget(cellLabel(QStringLiteral("No columns — add fields first"), listBox, c.onSurfaceVariant));
        for (const QString &name : columns) {
            const int pos = int(self->m_selectedColumns.indexOf(name));
            auto *b = new QPushButton(listBox);
            b->setObjectName(QStringLiteral("pick_") + name);
            b->setFlat(true);
            b->setIcon(MaterialIcons::icon(pos >= 0 ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                           pos >= 0 ? c.primary : c.outline, 18));
            b->setText(name + (pos >= 0 ? QStringLiteral("   %1").arg(pos + 1) : QString()));
            b->setFont(AppTheme::monospaceFont(10));
            b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 400; }"));
            QObject::connect(b, &QPushButton::clicked, listBox, [self, name, fill] {
                if (!self) return;
                self->toggleColumn(name);
                self->rebuild();
                (*fill)();
            });
            lines->addWidget(b);
        }
    };
    (*fill)();
    auto *done = new QPushButton(QStringLiteral("Done"), dialog);
    done->setObjectName(QStringLiteral("dialogConfirm"));
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    col->addWidget(done, 0, Qt::AlignRight);
    connect(dialog, &QDialog::finished, dialog, [fill] { *fill = nullptr; });
    table_tools::openDialog(dialog);
}

void DesignerIndexesTab::detachEditors() {
    m_name->hide();
    m_name->setParent(this); // the edit row that holds it is about to go
}

void DesignerIndexesTab::fillLine(QWidget *line, QHBoxLayout *l, const Row &r) {
    const auto &c = AppTheme::colors();
    const QString name = r.text(QStringLiteral("Key_name"));
    const bool primary = isPrimary(name);
    auto *nameBox = new QHBoxLayout;
    if (primary) nameBox->addWidget(Kit::iconLabel(QStringLiteral("vpn_key"), QColor(0xF59E0B), 14, line));
    nameBox->addWidget(cellLabel(name, line, c.onSurface), 1);
    l->addLayout(nameBox, 3);
    QString fields = r.text(QStringLiteral("Fields"));
    fields.remove(QLatin1Char('`'));
    fields.remove(QStringLiteral(" ASC"));
    l->addWidget(cellLabel(fields, line, c.primary, true), 5);
    const QString kind = primary ? QStringLiteral("PRIMARY")
                         : r.text(QStringLiteral("Index_type")).toUpper() == QLatin1String("FULLTEXT")
                             ? QStringLiteral("FULLTEXT")
                         : r.text(QStringLiteral("Non_unique")) == QLatin1String("0") ? QStringLiteral("UNIQUE")
                                                                                      : QStringLiteral("NORMAL");
    auto *kindBox = new QHBoxLayout;
    kindBox->addWidget(designer_ui::badge(kind, line));
    kindBox->addStretch(1);
    l->addLayout(kindBox, 2);
    const QString method = r.text(QStringLiteral("Index_type"));
    l->addWidget(cellLabel(method.isEmpty() ? QStringLiteral("BTREE") : method, line, c.onSurfaceVariant), 2);
}

void DesignerIndexesTab::fillEditLine(QWidget *line, QHBoxLayout *l) {
    const auto &c = AppTheme::colors();
    m_name->setParent(line);
    l->addWidget(m_name, 3);
    m_name->show();
    auto *pick = new QPushButton(line);
    pick->setObjectName(QStringLiteral("indexColumnsCell"));
    pick->setText(m_selectedColumns.isEmpty() ? QStringLiteral("Select columns...")
                                              : m_selectedColumns.join(QStringLiteral(", ")) + QStringLiteral("  ▾"));
    pick->setFont(AppTheme::monospaceFont(9.5));
    pick->setStyleSheet(QStringLiteral("QPushButton { background: transparent; text-align: left; color: %1; font-weight: 400; }")
                            .arg(AppTheme::css(m_selectedColumns.isEmpty() ? c.outline : c.primary)));
    connect(pick, &QPushButton::clicked, this, &DesignerIndexesTab::openColumnPicker);
    l->addWidget(pick, 5);
    QStringList kinds{QStringLiteral("NORMAL"), QStringLiteral("UNIQUE")};
    if (m_ctx.dialect == SqlDialect::mySql) kinds << QStringLiteral("FULLTEXT");
    auto *type = inlineDropdown(m_indexType, kinds, line, "indexType");
    connect(type, &QComboBox::activated, this, [this, type](int i) { m_indexType = type->itemText(i); });
    // A primary key stays a primary key whatever the list says: do not offer a choice.
    type->setEnabled(!(m_selected && isPrimary(m_name->text().trimmed())));
    l->addWidget(type, 2);
    l->addWidget(cellLabel(QStringLiteral("BTREE"), line, c.onSurfaceVariant), 2);
    auto *apply = applyButton(QStringLiteral("indexApply"), line, [this] { this->apply(); });
    apply->setFixedWidth(designer_ui::kApplyWidth);
    l->addWidget(apply);
}

// ---------------------------------------------------------------- foreign keys

DesignerForeignKeysTab::DesignerForeignKeysTab(DesignerContext ctx, std::shared_ptr<BaseSession> session, QString database,
                                               QStringList tables, QWidget *parent)
    : DesignerObjectTab(
          ctx,
          {.objectName = QStringLiteral("designerForeignKeysTab"),
           .headers = {"Name", "Field", "Referenced Table", "Referenced Field", "On Delete", "On Update"},
           .weights = {3, 2, 3, 3, 2, 2},
           .trailing = designer_ui::kApplyWidth + 6,
           .rowName = QStringLiteral("fkRow"),
           .editRowName = QStringLiteral("fkEditRow"),
           .emptyKey = "tdesign_no_fk",
           .emptyIcon = QStringLiteral("account_tree"),
           .notice =
               ctx.dialect == SqlDialect::sqlite
                   ? QStringLiteral("SQLite cannot add or drop foreign keys on an existing table; they are shown here only.")
                   : QString(),
           .addTip = QStringLiteral("Add FK"),
           .addName = QStringLiteral("addFkButton"),
           .deleteName = QStringLiteral("deleteFkButton"),
           .cancelName = QStringLiteral("cancelFkButton"),
           .canAdd = ctx.dialect != SqlDialect::sqlite},
          parent),
      m_session(std::move(session)), m_database(std::move(database)), m_tables(std::move(tables)) {
    m_name = new QLineEdit(this);
    m_name->hide();
    m_name->setObjectName(QStringLiteral("fkName"));
    m_name->setPlaceholderText(QStringLiteral("Constraint name..."));
    m_refTableEdit = new QLineEdit(this);
    m_refTableEdit->hide();
    m_refTableEdit->setObjectName(QStringLiteral("fkRefTableText"));
    m_refTableEdit->setPlaceholderText(QStringLiteral("Ref table..."));
    connect(m_refTableEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
        const QString trimmed = t.trimmed();
        if (!trimmed.isEmpty() && trimmed != refTable) {
            refTable = trimmed;
            loadRefColumns(trimmed);
        }
    });
    rebuild();
}

void DesignerForeignKeysTab::setTables(QStringList tables) {
    m_tables = std::move(tables);
    rebuild();
}

PendingObjects DesignerForeignKeysTab::objects() const {
    DesignerChanges &c = *m_ctx.changes;
    return PendingObjects{c.existingForeignKeys, c.droppedForeignKeys, c.addedForeignKeys, QStringLiteral("fk_name")};
}

bool DesignerForeignKeysTab::editsInline() const { return m_ctx.dialect != SqlDialect::sqlite; }

bool DesignerForeignKeysTab::canDelete() const { return m_selected.has_value() && m_ctx.dialect != SqlDialect::sqlite; }

void DesignerForeignKeysTab::addNew() {
    const QString table = m_tables.isEmpty() ? QString() : m_tables.first();
    m_selected.reset();
    m_editing = true;
    m_name->clear();
    refTable = table;
    {
        QSignalBlocker block(m_refTableEdit);
        m_refTableEdit->setText(table);
    }
    const QStringList cols = m_ctx.columnNames();
    column = cols.isEmpty() ? QString() : cols.first();
    refColumn.clear();
    refColumns.clear();
    onDelete = onUpdate = QStringLiteral("RESTRICT");
    rebuild();
    if (!table.isEmpty()) loadRefColumns(table);
}

void DesignerForeignKeysTab::select(int position) {
    const QList<Row> rows = all();
    if (position < 0 || position >= rows.size()) return;
    const Row &r = rows[position];
    m_selected = position;
    m_editing = true;
    m_name->setText(r.text(QStringLiteral("fk_name")));
    column = r.text(QStringLiteral("column_name"));
    refColumn = r.text(QStringLiteral("ref_column"));
    refTable = r.text(QStringLiteral("ref_table"));
    {
        QSignalBlocker block(m_refTableEdit);
        m_refTableEdit->setText(refTable);
    }
    onDelete = r.text(QStringLiteral("on_delete")).isEmpty() ? QStringLiteral("RESTRICT") : r.text(QStringLiteral("on_delete"));
    onUpdate = r.text(QStringLiteral("on_update")).isEmpty() ? QStringLiteral("RESTRICT") : r.text(QStringLiteral("on_update"));
    rebuild();
    if (!refTable.isEmpty()) loadRefColumns(refTable);
}

void DesignerForeignKeysTab::loadRefColumns(const QString &table) {
    if (table.isEmpty()) return;
    const quint64 seq = ++m_loadSeq;
    loadingRefColumns = true;
    refColumns.clear();
    rebuild();
    table_tools::onSettled(
        this, m_session->getTableSchema(m_database, table),
        [this, seq](const Rows &schema) {
            if (seq != m_loadSeq) return;
            refColumns.clear();
            for (const Row &r : schema) {
                const QString name =
                    r.contains(QStringLiteral("Field")) ? r.text(QStringLiteral("Field")) : r.text(QStringLiteral("column_name"));
                if (!name.isEmpty()) refColumns << name;
            }
            loadingRefColumns = false;
            rebuild();
            Q_EMIT refColumnsLoaded();
        },
        [this, seq, table](const QString &error) {
            wfLog("FK") << "gagal load kolom \"" + table + "\": " + error;
            if (seq != m_loadSeq) return;
            refColumns.clear();
            loadingRefColumns = false;
            rebuild();
            Q_EMIT refColumnsLoaded();
        });
}

void DesignerForeignKeysTab::apply() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || column.trimmed().isEmpty() || refTable.trimmed().isEmpty()) return;
    QString ref = refColumn;
    if (!refColumns.isEmpty() && !refColumns.contains(refColumn) && !refColumn.contains(QLatin1Char(',')))
        ref = refColumns.first();
    commit(Row{{QStringLiteral("fk_name"), name},
               {QStringLiteral("column_name"), column.trimmed()},
               {QStringLiteral("ref_table"), refTable.trimmed()},
               {QStringLiteral("ref_column"), ref.trimmed()},
               {QStringLiteral("on_delete"), onDelete},
               {QStringLiteral("on_update"), onUpdate}});
}

void DesignerForeignKeysTab::remove() {
    if (m_ctx.dialect == SqlDialect::sqlite) return;
    DesignerObjectTab::remove();
}

void DesignerForeignKeysTab::detachEditors() {
    for (QLineEdit *e : {m_name, m_refTableEdit}) {
        e->hide();
        e->setParent(this); // the edit row that holds it is about to go
    }
}

void DesignerForeignKeysTab::fillLine(QWidget *line, QHBoxLayout *l, const Row &r) {
    const auto &c = AppTheme::colors();
    l->addWidget(cellLabel(r.text(QStringLiteral("fk_name")), line, c.onSurface), 3);
    l->addWidget(cellLabel(r.text(QStringLiteral("column_name")), line, c.primary, true), 2);
    l->addWidget(cellLabel(r.text(QStringLiteral("ref_table")), line, c.onSurface), 3);
    l->addWidget(cellLabel(r.text(QStringLiteral("ref_column")), line, c.onSurface, true), 3);
    for (const char *key : {"on_delete", "on_update"}) {
        const QString v = r.text(QString::fromLatin1(key));
        auto *box = new QHBoxLayout;
        box->addWidget(designer_ui::badge(v.isEmpty() ? QStringLiteral("RESTRICT") : v, line));
        box->addStretch(1);
        l->addLayout(box, 2);
    }
}

void DesignerForeignKeysTab::fillEditLine(QWidget *line, QHBoxLayout *l) {
    const auto &c = AppTheme::colors();
    m_name->setParent(line);
    l->addWidget(m_name, 3);
    m_name->show();
    const QStringList cols = m_ctx.columnNames();
    // Editable, so that a key over several columns can list them ("a, b").
    auto *colBox = inlineDropdown(column, cols.isEmpty() ? QStringList{QStringLiteral("(no col)")} : cols, line, "fkColumn");
    colBox->setEditable(true);
    colBox->setCurrentText(cols.isEmpty() ? QString() : (column.isEmpty() ? cols.first() : column));
    if (cols.isEmpty()) column.clear();
    connect(colBox, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { column = t == QLatin1String("(no col)") ? QString() : t; });
    l->addWidget(colBox, 2);
    if (!m_tables.isEmpty()) {
        auto *tableBox = inlineDropdown(refTable, m_tables, line, "fkRefTable");
        connect(tableBox, &QComboBox::activated, this, [this, tableBox](int index) {
            const QString t = tableBox->itemText(index);
            refTable = t;
            refColumn.clear();
            refColumns.clear();
            {
                QSignalBlocker block(m_refTableEdit);
                m_refTableEdit->setText(t);
            }
            QTimer::singleShot(0, this, [this, t] { loadRefColumns(t); });
        });
        l->addWidget(tableBox, 3);
    } else {
        m_refTableEdit->setParent(line);
        l->addWidget(m_refTableEdit, 3);
        m_refTableEdit->show();
    }
    if (loadingRefColumns) {
        auto *busy = cellLabel(QStringLiteral("…"), line, c.onSurfaceVariant);
        busy->setObjectName(QStringLiteral("fkRefColumnsLoading"));
        l->addWidget(busy, 3);
    } else if (!refColumns.isEmpty()) {
        auto *refBox = inlineDropdown(refColumn, refColumns, line, "fkRefColumn");
        refBox->setEditable(true);
        refBox->setCurrentText(refColumns.contains(refColumn) || refColumn.contains(QLatin1Char(',')) ? refColumn
                                                                                                      : refColumns.first());
        connect(refBox, &QComboBox::currentTextChanged, this, [this](const QString &t) { refColumn = t; });
        l->addWidget(refBox, 3);
    } else {
        auto *reload = new QPushButton(line);
        reload->setObjectName(QStringLiteral("fkReload"));
        reload->setFlat(true);
        reload->setText(refTable.isEmpty() ? tr_("tdesign_select_table_first") : QStringLiteral("↻ ") + tr_("tdesign_reload"));
        if (!refTable.isEmpty()) connect(reload, &QPushButton::clicked, this, [this] { loadRefColumns(refTable); });
        l->addWidget(reload, 3);
    }
    auto *del = inlineDropdown(onDelete, table_ddl::referentialActions(), line, "fkOnDelete");
    connect(del, &QComboBox::activated, this, [this, del](int i) { onDelete = del->itemText(i); });
    l->addWidget(del, 2);
    auto *upd = inlineDropdown(onUpdate, table_ddl::referentialActions(), line, "fkOnUpdate");
    connect(upd, &QComboBox::activated, this, [this, upd](int i) { onUpdate = upd->itemText(i); });
    l->addWidget(upd, 2);
    auto *apply = applyButton(QStringLiteral("fkApply"), line, [this] { this->apply(); });
    apply->setFixedWidth(designer_ui::kApplyWidth);
    l->addWidget(apply);
}

// ---------------------------------------------------------------- triggers

DesignerTriggersTab::DesignerTriggersTab(DesignerContext ctx, QWidget *parent)
    : DesignerObjectTab(std::move(ctx),
                        {.objectName = QStringLiteral("designerTriggersTab"),
                         .headers = {"Name", "Timing", "Event"},
                         .weights = {4, 2, 2},
                         .rowName = QStringLiteral("triggerRow"),
                         .emptyKey = "tdesign_no_trigger",
                         .emptyIcon = QStringLiteral("bolt"),
                         .addTip = QStringLiteral("Add Trigger"),
                         .addName = QStringLiteral("addTriggerButton"),
                         .deleteName = QStringLiteral("deleteTriggerButton"),
                         .marksSelection = true},
                        parent) {
    const auto &c = AppTheme::colors();
    // The selected trigger is edited below the list.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    delete m_column->replaceWidget(m_listView, split);
    split->addWidget(m_listView);

    m_editor = new QWidget(split);
    m_editor->setObjectName(QStringLiteral("triggerEditor"));
    auto *el = new QVBoxLayout(m_editor);
    el->setContentsMargins(10, 6, 10, 6);
    auto *tools = new QHBoxLayout;
    m_name = new QLineEdit(m_editor);
    m_name->setObjectName(QStringLiteral("triggerName"));
    m_name->setPlaceholderText(QStringLiteral("Trigger Name"));
    tools->addWidget(m_name, 3);
    m_timingBox = inlineDropdown(timing, {QStringLiteral("BEFORE"), QStringLiteral("AFTER")}, m_editor, "triggerTiming");
    connect(m_timingBox, &QComboBox::activated, this, [this](int i) { timing = m_timingBox->itemText(i); });
    tools->addWidget(m_timingBox);
    m_eventBox = inlineDropdown(event, {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}, m_editor,
                                "triggerEvent");
    connect(m_eventBox, &QComboBox::activated, this, [this](int i) { event = m_eventBox->itemText(i); });
    tools->addWidget(m_eventBox);
    tools->addWidget(applyButton(QStringLiteral("triggerApply"), m_editor, [this] { apply(); }));
    auto *copy = new QToolButton(m_editor);
    copy->setObjectName(QStringLiteral("triggerCopyBody"));
    copy->setAutoRaise(true);
    copy->setToolTip(QStringLiteral("Copy body"));
    copy->setIcon(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 16));
    connect(copy, &QToolButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_body->toPlainText()); });
    tools->addWidget(copy);
    el->addLayout(tools);
    m_body = new QPlainTextEdit(m_editor);
    m_body->setObjectName(QStringLiteral("triggerBody"));
    m_body->setFont(AppTheme::monospaceFont(10.5));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setPlaceholderText(QStringLiteral("BEGIN\n  -- tulis body trigger di sini\nEND"));
    el->addWidget(m_body, 1);
    split->addWidget(m_editor);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    rebuild();
}

PendingObjects DesignerTriggersTab::objects() const {
    DesignerChanges &c = *m_ctx.changes;
    return PendingObjects{c.existingTriggers, c.droppedTriggers, c.addedTriggers, QStringLiteral("Trigger")};
}

void DesignerTriggersTab::select(int position) {
    const QList<Row> rows = all();
    if (position < 0 || position >= rows.size()) return;
    const Row &r = rows[position];
    m_selected = position;
    m_editing = true;
    m_name->setText(r.text(QStringLiteral("Trigger")));
    const QString t = r.contains(QStringLiteral("Timing")) ? r.text(QStringLiteral("Timing")).toUpper() : QStringLiteral("AFTER");
    timing = t == QLatin1String("BEFORE") || t == QLatin1String("AFTER") ? t : QStringLiteral("BEFORE");
    const QString e = r.contains(QStringLiteral("Event")) ? r.text(QStringLiteral("Event")).toUpper() : QStringLiteral("INSERT");
    event = e == QLatin1String("INSERT") || e == QLatin1String("UPDATE") || e == QLatin1String("DELETE")
                ? e
                : QStringLiteral("INSERT");
    m_body->setPlainText(r.text(QStringLiteral("Statement")));
    rebuild();
}

void DesignerTriggersTab::addNew() {
    m_selected.reset();
    m_editing = true;
    m_name->clear();
    timing = QStringLiteral("AFTER");
    event = QStringLiteral("INSERT");
    m_body->setPlainText(QStringLiteral("BEGIN\n  -- kode trigger di sini\nEND"));
    rebuild();
}

void DesignerTriggersTab::apply() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) return;
    commit(Row{{QStringLiteral("Trigger"), name},
               {QStringLiteral("Timing"), timing},
               {QStringLiteral("Event"), event},
               {QStringLiteral("Statement"), m_body->toPlainText().trimmed()}});
}

void DesignerTriggersTab::remove() {
    if (!m_selected) return;
    m_name->clear();
    m_body->clear();
    DesignerObjectTab::remove();
}

void DesignerTriggersTab::fillLine(QWidget *line, QHBoxLayout *l, const Row &r) {
    const auto &c = AppTheme::colors();
    auto *nameBox = new QHBoxLayout;
    nameBox->addWidget(Kit::iconLabel(QStringLiteral("bolt"), QColor(0xF59E0B), 14, line));
    nameBox->addWidget(cellLabel(r.text(QStringLiteral("Trigger")), line, c.onSurface, true), 1);
    l->addLayout(nameBox, 4);
    l->addWidget(cellLabel(r.text(QStringLiteral("Timing")), line, c.onSurfaceVariant), 2);
    auto *eventBox = new QHBoxLayout;
    eventBox->addWidget(designer_ui::badge(r.text(QStringLiteral("Event")), line));
    eventBox->addStretch(1);
    l->addLayout(eventBox, 2);
}

void DesignerTriggersTab::afterRebuild() {
    m_editor->setVisible(m_editing || m_selected.has_value());
    m_timingBox->setCurrentIndex(std::max(0, m_timingBox->findText(timing)));
    m_eventBox->setCurrentIndex(std::max(0, m_eventBox->findText(event)));
}
