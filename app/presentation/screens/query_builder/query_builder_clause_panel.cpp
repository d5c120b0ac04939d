// The clause panel of the query builder (DISTINCT, joins, WHERE, GROUP BY, HAVING, ORDER BY,
// LIMIT), its column picker and its join dialog. Every change goes into the builder's state and
// redraws the screen; typing in a value or the LIMIT field only refreshes the preview.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "presentation/screens/query_builder/cond_value_field.h"
#include "presentation/screens/query_builder/query_builder_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QStringList kOperators{"=", "!=", ">", "<", ">=", "<=", "LIKE", "IN", "NOT IN", "IS NULL", "IS NOT NULL", "BETWEEN"};
const QStringList kJoinTypes{"INNER", "LEFT", "RIGHT", "FULL"};
constexpr _Agg kAggs[] = {_Agg::none, _Agg::count, _Agg::sum, _Agg::avg, _Agg::min, _Agg::max};

QComboBox *choice(const QStringList &items, const QString &current, const char *name, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setCurrentIndex(int(items.indexOf(current)));
    return box;
}

QWidget *roundedBox(QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("qbClauseRow"));
    box->setStyleSheet(QStringLiteral("QFrame#qbClauseRow { background: %1; border: 1px solid %2; border-radius: 6px; }")
                           .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.6))));
    return box;
}

QPushButton *deleteButton(QWidget *parent) {
    auto *b = Kit::iconButton(QStringLiteral("delete_outline"), AppTheme::colors().error, QStringLiteral("Hapus"), 16, parent);
    b->setObjectName(QStringLiteral("qbDelete"));
    return b;
}

// The join dialog's pending join; it is the dialog's alone until "Tambah".
struct PendingJoin {
    QString leftId;
    std::optional<QString> leftCol;
    QString rightId;
    std::optional<QString> rightCol;
    QString type = QStringLiteral("INNER");
};

} // namespace

QList<_ColRef> QueryBuilderScreen::_allColumns() const {
    QList<_ColRef> out;
    for (const _TableNode &n : m_state->_nodes)
        for (const _ColumnDef &c : n.columns) out << _ColRef{n.id, c.name};
    return out;
}

QString QueryBuilderScreen::shortLabel(const _ColRef &ref) const {
    const _TableNode *n = m_state->_node(ref.nodeId);
    return (n ? n->shortName() : QStringLiteral("?")) + u'.' + ref.column;
}

QWidget *QueryBuilderScreen::_buildClausePanel() {
    const auto &c = AppTheme::colors();
    m_panelScroll = new QScrollArea(this);
    m_panelScroll->setObjectName(QStringLiteral("qbClausePanel"));
    m_panelScroll->setFixedWidth(kPanelWidth);
    m_panelScroll->setWidgetResizable(true);
    m_panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panelScroll->setFrameShape(QFrame::NoFrame);
    m_panelScroll->setStyleSheet(QStringLiteral("QScrollArea#qbClausePanel { border-left: 1px solid %1; background: %2; }")
                                     .arg(AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5)), AppTheme::css(c.surface)));
    return m_panelScroll;
}

QWidget *QueryBuilderScreen::_sectionHeader(const QString &title, const QString &icon, std::function<void()> add) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 2);
    line->setSpacing(6);
    line->addWidget(Kit::iconLabel(icon, c.primary, 15, row));
    line->addWidget(Kit::label(title, c.onSurface, Kit::pt(9), QFont::Bold, row));
    line->addStretch(1);
    const QColor colour = add ? c.tertiary : AppTheme::withOpacity(c.onSurfaceVariant, 0.3);
    auto *plus = Kit::iconButton(QStringLiteral("add_circle_outline"), colour, QString(), 18, row);
    plus->setObjectName(QStringLiteral("qbAdd:") + title);
    plus->setEnabled(bool(add));
    if (add) connect(plus, &QPushButton::clicked, this, std::move(add));
    line->addWidget(plus);
    return row;
}

QWidget *QueryBuilderScreen::_emptyHint(const QString &text) {
    QFont f = Kit::labelFont(Kit::pt(8.5));
    f.setItalic(true);
    auto *hint = Kit::label(text, AppTheme::colors().onSurfaceVariant, f);
    hint->setObjectName(QStringLiteral("qbHint"));
    return hint;
}

void QueryBuilderScreen::refreshPanel() {
    const auto &c = AppTheme::colors();
    auto &s = *m_state;
    const int scrolled = m_panelScroll->verticalScrollBar()->value();
    // The value fields outlive the redraw: they go with their conditions.
    for (const auto &f : std::as_const(m_valueFields))
        if (f) f->setParent(nullptr);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("qbClauseBody"));
    body->setStyleSheet(QStringLiteral("QWidget#qbClauseBody { background: %1; }").arg(AppTheme::css(c.surface)));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(12, 10, 12, 12);
    col->setSpacing(6);
    const bool haveColumns = !_allColumns().isEmpty();

    auto *distinct = new QHBoxLayout;
    distinct->addWidget(Kit::iconLabel(QStringLiteral("filter_alt"), c.primary, 15, body));
    distinct->addWidget(Kit::label(QStringLiteral("DISTINCT"), c.onSurface, Kit::pt(9), QFont::Bold, body));
    distinct->addStretch(1);
    auto *toggle = new ToggleSwitch(s._distinct, body);
    toggle->setObjectName(QStringLiteral("qbDistinct"));
    connect(toggle, &ToggleSwitch::clicked, this, [this](bool on) {
        m_state->_distinct = on;
        rebuild();
    });
    distinct->addWidget(toggle);
    col->addLayout(distinct);
    col->addWidget(Kit::divider(body));

    auto section = [&](const QString &title, const QString &icon, bool enabled, std::function<void()> add) {
        auto *box = new QWidget(body);
        box->setObjectName(QStringLiteral("qbSection:") + title);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(6);
        inner->addWidget(_sectionHeader(title, icon, enabled ? std::move(add) : std::function<void()>()));
        col->addWidget(box);
        return inner;
    };

    QVBoxLayout *joins = section(QStringLiteral("JOINS"), QStringLiteral("link"), s._nodes.size() >= 2, [this] { (void)_addJoin(); });
    if (s._joins.isEmpty())
        joins->addWidget(_emptyHint(s._nodes.size() < 2 ? QStringLiteral("Tambah ≥2 tabel dulu") : QStringLiteral("Belum ada join")));
    for (int i = 0; i < s._joins.size(); ++i) joins->addWidget(_buildJoinRow(i));
    col->addWidget(Kit::divider(body));

    QVBoxLayout *where = section(QStringLiteral("WHERE"), QStringLiteral("filter_list"), haveColumns, [this] { _addCond(false); });
    if (s._where.isEmpty()) where->addWidget(_emptyHint(QStringLiteral("Tanpa filter")));
    for (int i = 0; i < s._where.size(); ++i) where->addWidget(_buildCondRow(s._where, i, false));
    col->addWidget(Kit::divider(body));

    QVBoxLayout *group = section(QStringLiteral("GROUP BY"), QStringLiteral("workspaces"), haveColumns, [this] { (void)_addGroupBy(); });
    if (s._groupBy.isEmpty()) group->addWidget(_emptyHint(QStringLiteral("Tanpa grouping")));
    group->addWidget(groupByChips());
    col->addWidget(Kit::divider(body));

    QVBoxLayout *having = section(QStringLiteral("HAVING"), QStringLiteral("rule"), haveColumns, [this] { _addCond(true); });
    if (s._having.isEmpty()) having->addWidget(_emptyHint(QStringLiteral("Tanpa having")));
    for (int i = 0; i < s._having.size(); ++i) having->addWidget(_buildCondRow(s._having, i, true));
    col->addWidget(Kit::divider(body));

    QVBoxLayout *order = section(QStringLiteral("ORDER BY"), QStringLiteral("sort"), haveColumns, [this] { (void)_addOrder(); });
    if (s._orders.isEmpty()) order->addWidget(_emptyHint(QStringLiteral("Tanpa sorting")));
    for (int i = 0; i < s._orders.size(); ++i) order->addWidget(_buildOrderRow(i));
    col->addWidget(Kit::divider(body));

    auto *limit = new QHBoxLayout;
    limit->addWidget(Kit::iconLabel(QStringLiteral("numbers"), c.primary, 15, body));
    limit->addWidget(Kit::label(QStringLiteral("LIMIT"), c.onSurface, Kit::pt(9), QFont::Bold, body));
    limit->addStretch(1);
    auto *limitField = new QLineEdit(s._limitCtrl.text, body);
    limitField->setObjectName(QStringLiteral("qbLimit"));
    limitField->setFixedWidth(90);
    limitField->setPlaceholderText(QStringLiteral("none"));
    limitField->setInputMethodHints(Qt::ImhDigitsOnly);
    // Every character that is not a digit is dropped, typed or pasted.
    connect(limitField, &QLineEdit::textChanged, this, [this, limitField](const QString &text) {
        QString digits;
        int cursor = limitField->cursorPosition();
        for (int i = 0; i < text.size(); ++i) {
            if (text[i].isDigit() && text[i].unicode() < 128) digits += text[i];
            else if (i < limitField->cursorPosition()) --cursor;
        }
        if (digits != text) {
            const QSignalBlocker block(limitField);
            limitField->setText(digits);
            limitField->setCursorPosition(std::max(0, cursor));
        }
        m_state->_limitCtrl.text = digits;
        refreshPreview();
    });
    limit->addWidget(limitField);
    col->addLayout(limit);
    col->addStretch(1);

    // The old body may hold the button whose press asked for this redraw: it goes later.
    if (QWidget *old = m_panelScroll->takeWidget()) {
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_panelScroll->setWidget(body);
    m_panelScroll->verticalScrollBar()->setValue(scrolled);
    // Fields whose condition is gone, or whose operator hides them, go; their values stay in the model.
    for (auto it = m_valueFields.begin(); it != m_valueFields.end();) {
        if (it.value() && it.value()->parent()) {
            it.value()->show();
            ++it;
            continue;
        }
        if (it.value()) it.value()->deleteLater();
        it = m_valueFields.erase(it);
    }
}

QWidget *QueryBuilderScreen::_buildJoinRow(int index) {
    const auto &c = AppTheme::colors();
    const _JoinDef &j = m_state->_joins[index];
    auto *box = roundedBox(nullptr);
    box->setProperty("joinIndex", index);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(8, 6, 6, 6);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *type = choice(kJoinTypes, j.type, "qbJoinType", box);
    connect(type, &QComboBox::activated, this, [this, index, type](int i) {
        if (index >= m_state->_joins.size()) return;
        m_state->_joins[index].type = i < 0 ? QStringLiteral("INNER") : type->itemText(i);
        rebuild();
    });
    top->addWidget(type);
    top->addWidget(Kit::label(QStringLiteral(" JOIN"), c.onSurface, Kit::pt(9), QFont::DemiBold, box));
    top->addStretch(1);
    auto *del = deleteButton(box);
    connect(del, &QPushButton::clicked, this, [this, index] {
        if (index < m_state->_joins.size()) m_state->_joins.removeAt(index);
        rebuild();
    });
    top->addWidget(del);
    col->addLayout(top);
    const auto name = [this](const QString &id) {
        const _TableNode *n = m_state->_node(id);
        return n ? n->shortName() : QStringLiteral("?");
    };
    auto *on = Kit::label(name(j.leftId) + u'.' + j.leftCol + QStringLiteral("  =  ") + name(j.rightId) + u'.' + j.rightCol,
                          c.onSurfaceVariant, AppTheme::monospaceFont(8.5), box);
    on->setObjectName(QStringLiteral("qbJoinOn"));
    col->addWidget(on);
    return box;
}

_CondValueField *QueryBuilderScreen::valueField(const QString &key, const QString &value, const QString &hint,
                                                std::function<void(const QString &)> changed) {
    if (_CondValueField *f = m_valueFields.value(key)) {
        f->refresh(value, hint, std::move(changed));
        return f;
    }
    auto *f = new _CondValueField(value, hint, std::move(changed), key);
    m_valueFields.insert(key, f);
    return f;
}

QWidget *QueryBuilderScreen::_buildCondRow(QList<_Cond> &list, int index, bool having) {
    const auto &c = AppTheme::colors();
    const _Cond &cond = list[index];
    const quint64 identity = cond.identity;
    // Edits find their condition by identity: rows above may go while this one lives.
    auto edit = [this, having, identity](const std::function<void(_Cond &)> &change, bool redraw) {
        for (_Cond &k : having ? m_state->_having : m_state->_where)
            if (k.identity == identity) {
                change(k);
                break;
            }
        if (redraw) rebuild();
        else refreshPreview();
    };
    auto *box = roundedBox(nullptr);
    box->setObjectName(QStringLiteral("qbCond"));
    box->setStyleSheet(box->styleSheet().replace(QStringLiteral("#qbClauseRow"), QStringLiteral("#qbCond")));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(8, 6, 6, 6);
    col->setSpacing(4);

    auto *top = new QHBoxLayout;
    if (index == 0) {
        auto *when = Kit::label(QStringLiteral("WHEN"), c.primary, Kit::pt(8.5), QFont::Bold, box);
        when->setObjectName(QStringLiteral("qbWhen"));
        top->addWidget(when);
    } else {
        auto *connector = choice({QStringLiteral("AND"), QStringLiteral("OR")}, cond.connector, "qbConnector", box);
        connect(connector, &QComboBox::activated, this, [edit, connector](int i) {
            const QString v = i < 0 ? QStringLiteral("AND") : connector->itemText(i);
            edit([v](_Cond &k) { k.connector = v; }, true);
        });
        top->addWidget(connector);
    }
    top->addStretch(1);
    auto *del = deleteButton(box);
    connect(del, &QPushButton::clicked, this, [this, having, identity] {
        auto &conds = having ? m_state->_having : m_state->_where;
        conds.removeIf([identity](const _Cond &k) { return k.identity == identity; });
        rebuild();
    });
    top->addWidget(del);
    col->addLayout(top);

    if (having) {
        auto *line = new QHBoxLayout;
        line->addWidget(Kit::label(QStringLiteral("fn "), c.onSurfaceVariant, Kit::pt(8.5), QFont::Normal, box));
        QStringList labels;
        for (_Agg a : kAggs) labels << _AggLabel::label(a);
        auto *agg = choice(labels, _AggLabel::label(cond.agg), "qbCondAgg", box);
        connect(agg, &QComboBox::activated, this, [edit](int i) {
            const _Agg a = i < 0 ? _Agg::none : kAggs[i];
            edit([a](_Cond &k) { k.agg = a; }, true);
        });
        line->addWidget(agg, 1);
        col->addLayout(line);
    }

    const QList<_ColRef> refs = _allColumns();
    QStringList labels;
    for (const _ColRef &r : refs) labels << shortLabel(r);
    auto *column = new QComboBox(box);
    column->setObjectName(QStringLiteral("qbCondColumn"));
    column->setPlaceholderText(QStringLiteral("kolom"));
    column->addItems(labels);
    column->setCurrentIndex(int(refs.indexOf(_ColRef{cond.nodeId, cond.column})));
    connect(column, &QComboBox::activated, this, [edit, refs](int i) {
        if (i < 0 || i >= refs.size()) return;
        const _ColRef r = refs[i];
        edit([r](_Cond &k) {
            k.nodeId = r.nodeId;
            k.column = r.column;
        }, true);
    });
    col->addWidget(column);

    auto *values = new QHBoxLayout;
    auto *op = choice(kOperators, cond.op, "qbCondOp", box);
    op->setFixedWidth(96);
    // Narrow padding and arrow so "IS NOT NULL" and "BETWEEN" fit the 96 pixels.
    op->setFont(Kit::labelFont(Kit::pt(8)));
    op->setStyleSheet(op->styleSheet() + QStringLiteral("QComboBox { padding-left: 6px; padding-right: 14px; } QComboBox::drop-down { width: 14px; }"));
    connect(op, &QComboBox::activated, this, [edit, op](int i) {
        const QString v = i < 0 ? QStringLiteral("=") : op->itemText(i);
        edit([v](_Cond &k) { k.op = v; }, true);
    });
    values->addWidget(op);
    const QString key = QStringLiteral("v") + QString::number(identity);
    if (cond.op == QLatin1String("BETWEEN")) {
        values->addWidget(valueField(key, cond.value, QStringLiteral("min"),
                                     [edit](const QString &t) { edit([t](_Cond &k) { k.value = t; }, false); }), 1);
        values->addWidget(Kit::label(QStringLiteral("AND"), c.onSurfaceVariant, Kit::pt(8.5), QFont::DemiBold, box));
        auto *second = valueField(QStringLiteral("v2") + QString::number(identity), cond.value2, QStringLiteral("max"),
                                  [edit](const QString &t) { edit([t](_Cond &k) { k.value2 = t; }, false); });
        second->setObjectName(QStringLiteral("qbValue2"));
        values->addWidget(second, 1);
    } else if (cond.op != QLatin1String("IS NULL") && cond.op != QLatin1String("IS NOT NULL")) {
        const bool list = cond.op == QLatin1String("IN") || cond.op == QLatin1String("NOT IN");
        values->addWidget(valueField(key, cond.value, list ? QStringLiteral("a, b, c") : QStringLiteral("value"),
                                     [edit](const QString &t) { edit([t](_Cond &k) { k.value = t; }, false); }), 1);
    }
    col->addLayout(values);
    return box;
}

QWidget *QueryBuilderScreen::groupByChips() {
    auto *wrap = new QWidget;
    wrap->setObjectName(QStringLiteral("qbGroupChips"));
    auto *flow = new FlowLayout(wrap, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<_ColRef> groups = m_state->_groupBy;
    for (const _ColRef &g : groups) {
        auto *chip = Kit::pill(AppTheme::colors().primary, QStringLiteral("close"), shortLabel(g));
        chip->setObjectName(QStringLiteral("qbGroupChip"));
        chip->setToolTip(QStringLiteral("Hapus"));
        connect(chip, &QPushButton::clicked, this, [this, g] {
            m_state->_groupBy.removeOne(g);
            rebuild();
        });
        flow->addWidget(chip);
    }
    return wrap;
}

QWidget *QueryBuilderScreen::_buildOrderRow(int index) {
    const auto &c = AppTheme::colors();
    const _OrderDef &o = m_state->_orders[index];
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("qbOrder"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *label = Kit::label(shortLabel(_ColRef{o.nodeId, o.column}), c.onSurface, Kit::pt(9), QFont::Normal, row);
    label->setObjectName(QStringLiteral("qbOrderLabel"));
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    auto *dir = Kit::pill(c.primary, o.asc ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                          o.asc ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    dir->setObjectName(QStringLiteral("qbOrderDir"));
    connect(dir, &QPushButton::clicked, this, [this, index] {
        if (index < m_state->_orders.size()) m_state->_orders[index].asc = !m_state->_orders[index].asc;
        rebuild();
    });
    line->addWidget(dir);
    auto *del = deleteButton(row);
    connect(del, &QPushButton::clicked, this, [this, index] {
        if (index < m_state->_orders.size()) m_state->_orders.removeAt(index);
        rebuild();
    });
    line->addWidget(del);
    return row;
}

void QueryBuilderScreen::_addCond(bool having) {
    const QList<_ColRef> refs = _allColumns();
    if (refs.isEmpty()) return;
    _Cond c;
    c.nodeId = refs.first().nodeId;
    c.column = refs.first().column;
    c.op = QStringLiteral("=");
    (having ? m_state->_having : m_state->_where).append(c);
    rebuild();
}

QFuture<std::optional<_ColRef>> QueryBuilderScreen::_pickColumn(const QString &title) {
    const QList<_ColRef> refs = _allColumns();
    if (refs.isEmpty()) return async::ready(std::optional<_ColRef>());
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(this, 300, QStringLiteral("qbPickColumn"));
    card->setTitle(QStringLiteral("view_column"), title, c.primary);
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("qbPickList"));
    list->setFixedSize(300 - 40, 360);
    for (const _ColRef &r : refs)
        list->addItem(new QListWidgetItem(MaterialIcons::icon(QStringLiteral("view_column"), c.onSurfaceVariant, 16), shortLabel(r)));
    card->content()->addWidget(list);
    auto promise = async::startedPromise<std::optional<_ColRef>>();
    auto settle = [promise](std::optional<_ColRef> r) {
        if (promise->future().isFinished()) return;
        promise->addResult(r);
        promise->finish();
    };
    connect(list, &QListWidget::itemClicked, card, [card, list, refs, settle](QListWidgetItem *item) {
        settle(refs.value(list->row(item)));
        card->close();
    });
    connect(card, &ModalOverlay::closed, card, [settle] { settle(std::nullopt); });
    card->open();
    return promise->future();
}

QFuture<void> QueryBuilderScreen::_addGroupBy() {
    QPointer<QueryBuilderScreen> self(this);
    return _pickColumn(QStringLiteral("Tambah GROUP BY")).then(this, [self](const std::optional<_ColRef> &r) {
        if (!self || !r || self->m_state->_groupBy.contains(*r)) return;
        self->m_state->_groupBy.append(*r);
        self->rebuild();
    });
}

QFuture<void> QueryBuilderScreen::_addOrder() {
    QPointer<QueryBuilderScreen> self(this);
    return _pickColumn(QStringLiteral("Tambah ORDER BY")).then(this, [self](const std::optional<_ColRef> &r) {
        if (!self || !r) return;
        self->m_state->_orders.append(_OrderDef{r->nodeId, r->column, true});
        self->rebuild();
    });
}

QFuture<void> QueryBuilderScreen::_addJoin() {
    auto &s = *m_state;
    if (s._nodes.size() < 2) return async::ready();
    const auto &c = AppTheme::colors();
    auto pending = std::make_shared<PendingJoin>();
    pending->leftId = s._nodes[0].id;
    pending->rightId = s._nodes[1].id;
    auto *card = new CardDialog(this, 380, QStringLiteral("qbJoinDialog"));
    card->setTitle(QStringLiteral("link"), QStringLiteral("Tambah JOIN"), c.primary);
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("qbJoinForm"));
    auto *formCol = new QVBoxLayout(form);
    formCol->setContentsMargins(0, 0, 0, 0);
    card->content()->addWidget(form);
    auto *cancel = Kit::textButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("qbJoinCancel"));
    auto *add = Kit::filledButton(c.primary, QString(), QStringLiteral("Tambah"));
    add->setObjectName(QStringLiteral("qbJoinAdd"));
    card->actions()->addStretch(1);
    card->actions()->addWidget(cancel);
    card->actions()->addWidget(add);

    QPointer<QueryBuilderScreen> self(this);
    // Draws the form from the pending join; each side whose column is unset or not its table's
    // gets the table's first column first.
    auto draw = std::make_shared<std::function<void()>>();
    *draw = [self, pending, form, formCol, add, draw] {
        if (!self) return;
        const auto &cs = AppTheme::colors();
        auto &st = *self->m_state;
        for (auto [id, column] : {std::pair{&pending->leftId, &pending->leftCol}, std::pair{&pending->rightId, &pending->rightCol}}) {
            const _TableNode *n = st._node(*id);
            if (!n) continue;
            const bool known = column->has_value() &&
                               std::any_of(n->columns.begin(), n->columns.end(), [&](const _ColumnDef &d) { return d.name == **column; });
            if (!known) *column = n->columns.isEmpty() ? std::nullopt : std::optional<QString>(n->columns.first().name);
        }
        Kit::clearLayout(formCol, Kit::ClearMode::Detach);
        auto *typeRow = new QHBoxLayout;
        auto *typeWrap = new QWidget(form);
        typeWrap->setLayout(typeRow);
        typeRow->setContentsMargins(0, 0, 0, 0);
        typeRow->addWidget(Kit::label(QStringLiteral("Type"), cs.onSurfaceVariant, Kit::pt(9), QFont::Normal, typeWrap));
        auto *type = new QComboBox(typeWrap);
        type->setObjectName(QStringLiteral("qbJoinDialogType"));
        for (const QString &t : kJoinTypes) type->addItem(t + QStringLiteral(" JOIN"), t);
        type->setCurrentIndex(int(kJoinTypes.indexOf(pending->type)));
        QObject::connect(type, &QComboBox::activated, form, [pending, type](int i) {
            pending->type = i < 0 ? QStringLiteral("INNER") : type->itemData(i).toString();
        });
        typeRow->addWidget(type, 1);
        formCol->addWidget(typeWrap);
        formCol->addWidget(Kit::divider(form));
        auto side = [&](const QString &label, QString *id, std::optional<QString> *column, const char *name) {
            auto *wrap = new QWidget(form);
            wrap->setObjectName(QString::fromLatin1(name));
            auto *line = new QHBoxLayout(wrap);
            line->setContentsMargins(0, 0, 0, 0);
            auto *caption = Kit::label(label, cs.onSurfaceVariant, Kit::pt(9), QFont::Normal, wrap);
            caption->setFixedWidth(44);
            line->addWidget(caption);
            auto *table = new QComboBox(wrap);
            table->setObjectName(QStringLiteral("qbJoinTable"));
            for (const _TableNode &n : st._nodes) table->addItem(n.shortName(), n.id);
            table->setCurrentIndex(table->findData(*id));
            QObject::connect(table, &QComboBox::activated, form, [id, column, table, draw](int i) {
                if (i < 0) return;
                *id = table->itemData(i).toString();
                column->reset();
                (*draw)();
            });
            line->addWidget(table, 1);
            auto *cols = new QComboBox(wrap);
            cols->setObjectName(QStringLiteral("qbJoinColumn"));
            cols->setPlaceholderText(QStringLiteral("kolom"));
            if (const _TableNode *n = st._node(*id))
                for (const _ColumnDef &d : n->columns) cols->addItem(d.name);
            cols->setCurrentIndex(column->has_value() ? cols->findText(**column) : -1);
            QObject::connect(cols, &QComboBox::activated, form, [column, cols, draw](int i) {
                if (i < 0) return;
                *column = cols->itemText(i);
                (*draw)();
            });
            line->addWidget(cols, 1);
            formCol->addWidget(wrap);
        };
        side(QStringLiteral("Kiri"), &pending->leftId, &pending->leftCol, "qbJoinLeft");
        auto *arrows = Kit::iconLabel(QStringLiteral("swap_vert"), cs.onSurfaceVariant, 18, form);
        formCol->addWidget(arrows, 0, Qt::AlignHCenter);
        side(QStringLiteral("Kanan"), &pending->rightId, &pending->rightCol, "qbJoinRight");
        add->setEnabled(pending->leftCol && pending->rightCol && pending->leftId != pending->rightId);
    };
    (*draw)();
    auto promise = async::startedPromise<void>();
    connect(cancel, &QPushButton::clicked, card, &CardDialog::close);
    connect(add, &QPushButton::clicked, card, [self, pending, card] {
        if (self && pending->leftCol && pending->rightCol && pending->leftId != pending->rightId) {
            self->m_state->_joins.append(_JoinDef{pending->leftId, *pending->leftCol, pending->rightId, *pending->rightCol, pending->type});
            self->rebuild();
        }
        card->close();
    });
    connect(card, &ModalOverlay::closed, card, [promise, draw] {
        *draw = nullptr; // breaks the function's hold on itself
        promise->finish();
    });
    card->open();
    return promise->future();
}
