#include "presentation/screens/graphql_client/graphql_schema_explorer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kGqlAccent(0xE1, 0x00, 0x98);

bool nameHas(const QList<GqlField> &fields, const QString &filter) {
    return std::any_of(fields.begin(), fields.end(), [&](const GqlField &f) { return f.name.toLower().contains(filter); });
}

QString mono() { return AppTheme::codeFamily(); }

// A tile's header: a press toggles the body.
class TileHeader : public QWidget {
public:
    std::function<void()> pressed;
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && pressed) pressed();
    }
};

} // namespace

GraphqlSchemaExplorer::Palette GraphqlSchemaExplorer::paletteFor(bool dark) {
    const auto &c = AppTheme::colors();
    return dark ? Palette{QColor(0x79C0FF), QColor(0xD2A8FF), kGqlAccent, c.onSurfaceVariant, c.onSurface, c.surface}
                : Palette{QColor(0x0550AE), QColor(0x8250DF), kGqlAccent, c.onSurfaceVariant, c.onSurface, c.surface};
}

QList<const GqlType *> GraphqlSchemaExplorer::visibleTypes(const GqlSchema &schema, const QString &filter) {
    QList<const GqlType *> roots, others;
    const QStringList rootNames = schema.rootNames();
    for (const GqlType &t : schema.types) {
        if (t.isInternal() || t.kind == QLatin1String("SCALAR")) continue;
        if (!filter.isEmpty() && !t.name.toLower().contains(filter) && !nameHas(t.fields, filter) && !nameHas(t.inputFields, filter))
            continue;
        (rootNames.contains(t.name) ? roots : others) << &t;
    }
    const auto byName = [](const GqlType *a, const GqlType *b) { return a->name < b->name; }; // code units
    std::stable_sort(roots.begin(), roots.end(), byName);
    std::stable_sort(others.begin(), others.end(), byName);
    return roots + others;
}

QString GraphqlSchemaExplorer::fieldSignature(const GqlField &field) {
    QString out = field.name;
    if (!field.args.isEmpty()) {
        QStringList args;
        for (const GqlArg &a : field.args) args << a.name + QStringLiteral(": ") + a.type;
        out += QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return out + QStringLiteral(": ") + field.type;
}

QString GraphqlSchemaExplorer::kindIcon(const QString &kind) {
    if (kind == QLatin1String("OBJECT")) return QStringLiteral("data_object");
    if (kind == QLatin1String("INPUT_OBJECT")) return QStringLiteral("input");
    if (kind == QLatin1String("ENUM")) return QStringLiteral("list");
    if (kind == QLatin1String("INTERFACE")) return QStringLiteral("hub");
    if (kind == QLatin1String("UNION")) return QStringLiteral("merge");
    return QStringLiteral("circle");
}

GraphqlSchemaExplorer::GraphqlSchemaExplorer(GqlSchema schema, bool dark, QWidget *parent)
    : QWidget(parent), m_schema(std::move(schema)), m_dark(dark), m_palette(paletteFor(dark)) {
    setObjectName(QStringLiteral("gqlSchemaExplorer"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#gqlSchemaExplorer { background: %1; border-left: 1px solid %2; }")
                      .arg(AppTheme::css(AppTheme::colors().surface), AppTheme::css(AppTheme::colors().outlineVariant)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 8, 8);
    header->setSpacing(8);
    header->addWidget(Kit::iconLabel(QStringLiteral("menu_book"), m_palette.accent, 18));
    auto *title = Kit::caption(QStringLiteral("SCHEMA DOCS"), m_palette.accent, 12, QFont::Bold, 1.2);
    title->setObjectName(QStringLiteral("gqlExplorerTitle"));
    header->addWidget(title);
    header->addStretch(1);
    auto *close = Kit::iconButton(QStringLiteral("close"), m_palette.muted, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("gqlExplorerClose"));
    connect(close, &QPushButton::clicked, this, &GraphqlSchemaExplorer::closeRequested);
    header->addWidget(close);
    outer->addLayout(header);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("gqlExplorerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search types & fields…"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), m_palette.muted, 18), QLineEdit::LeadingPosition);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 8);
    searchRow->addWidget(m_search);
    outer->addLayout(searchRow);
    outer->addWidget(Kit::divider());
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter = text.trimmed().toLower();
        rebuild();
    });

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("gqlExplorerList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(2);
    scroll->setWidget(m_list);
    outer->addWidget(scroll, 1);
    rebuild();
}

void GraphqlSchemaExplorer::rebuild() {
    Kit::clearLayout(m_listLayout);
    m_pending = visibleTypes(m_schema, m_filter);
    m_listLayout->addStretch(1);
    ++m_generation;
    addTiles(kFirstTiles);
}

void GraphqlSchemaExplorer::addTiles(int count) {
    // The first screenful at once, the rest in pieces on later turns, so a schema of
    // thousands of types shows its list without waiting for every tile.
    const QStringList roots = m_schema.rootNames();
    for (int i = 0; i < count && !m_pending.isEmpty(); ++i) {
        const GqlType *t = m_pending.takeFirst();
        m_listLayout->insertWidget(m_listLayout->count() - 1, typeTile(*t, roots.contains(t->name)));
    }
    if (m_pending.isEmpty()) return;
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation) addTiles(kLaterTiles);
    });
}

QWidget *GraphqlSchemaExplorer::typeTile(const GqlType &type, bool root) {
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("gqlTypeTile"));
    tile->setProperty("typeName", type.name);
    auto *v = new QVBoxLayout(tile);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *head = new TileHeader;
    head->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(root ? QStringLiteral("play_circle") : kindIcon(type.kind), root ? m_palette.accent : m_palette.muted, 18),
                 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *name = Kit::styled(new ElidedLabel(type.name), m_palette.onSurface, 13, QFont::DemiBold);
    name->setObjectName(QStringLiteral("gqlTypeName"));
    titleRow->addWidget(name, 0);
    auto *kind = Kit::badge(type.kind.toLower(), m_palette.muted, 10, QFont::Medium);
    kind->setObjectName(QStringLiteral("gqlKindBadge"));
    titleRow->addWidget(kind);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (type.description && !type.description->isEmpty()) {
        auto *d = Kit::paragraph(*type.description, m_palette.muted, 11);
        d->setObjectName(QStringLiteral("gqlTypeDescription"));
        d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2); // two lines at most
        texts->addWidget(d);
    }
    h->addLayout(texts, 1);
    auto *arrow = Kit::iconLabel(QStringLiteral("expand_more"), m_palette.muted, 18);
    h->addWidget(arrow, 0, Qt::AlignTop);
    v->addWidget(head);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("gqlTypeBody"));
    body->setVisible(false);
    v->addWidget(body);
    const GqlType *t = &type;
    auto fill = [this, body, t] {
        auto *b = new QVBoxLayout(body);
        b->setContentsMargins(34, 0, 8, 8);
        b->setSpacing(4);
        if (!t->enumValues.isEmpty()) {
            auto *chips = new QWidget;
            auto *flow = new FlowLayout(chips, 4);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QString &value : t->enumValues) {
                auto *chip = Kit::badge(value, m_palette.accent, 11, QFont::Medium, Kit::BadgeLook{.tint = 0.10});
                chip->setObjectName(QStringLiteral("gqlEnumChip"));
                chip->setFont(Kit::font(QFont(mono()), 11, QFont::Medium));
                flow->addWidget(chip);
            }
            b->addWidget(chips);
        }
        for (const GqlField &f : t->fields.isEmpty() ? t->inputFields : t->fields) {
            QString html = QStringLiteral("<span style='color:%1;font-weight:600'>%2</span>")
                               .arg(m_palette.fieldName.name(), f.name.toHtmlEscaped());
            if (!f.args.isEmpty()) {
                QStringList args;
                for (const GqlArg &a : f.args) args << a.name + QStringLiteral(": ") + a.type;
                html += QStringLiteral("<span style='color:%1;font-size:small'>(%2)</span>")
                            .arg(m_palette.muted.name(), args.join(QStringLiteral(", ")).toHtmlEscaped());
            }
            html += QStringLiteral("<span style='color:%1'>: </span><span style='color:%2'>%3</span>")
                        .arg(m_palette.muted.name(), m_palette.fieldType.name(), f.type.toHtmlEscaped());
            if (f.description && !f.description->isEmpty())
                html += QStringLiteral("<br><span style='color:%1;font-size:small'>%2</span>")
                            .arg(AppTheme::css(AppTheme::withOpacity(m_palette.muted, 0.8)), f.description->toHtmlEscaped());
            auto *row = new QLabel(html);
            row->setObjectName(QStringLiteral("gqlFieldRow"));
            row->setProperty("signature", fieldSignature(f));
            row->setTextFormat(Qt::RichText);
            row->setWordWrap(true);
            row->setFont(Kit::font(QFont(mono()), 12));
            b->addWidget(row);
        }
    };
    auto filled = std::make_shared<bool>(false);
    auto setOpen = [body, arrow, fill, filled, this](bool open) {
        if (open && !*filled) {
            *filled = true;
            fill();
        }
        body->setVisible(open);
        Kit::setIcon(arrow, open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), m_palette.muted, 18);
    };
    head->pressed = [body, setOpen] { setOpen(!body->isVisible()); };
    setOpen(root || !m_filter.isEmpty());
    head->setProperty("isHeader", true);
    return tile;
}

QList<QPair<QString, bool>> GraphqlSchemaExplorer::tiles() const {
    QList<QPair<QString, bool>> out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        QWidget *tile = m_listLayout->itemAt(i)->widget();
        if (!tile) continue;
        const auto *body = tile->findChild<QWidget *>(QStringLiteral("gqlTypeBody"));
        out.append({tile->property("typeName").toString(), body && !body->isHidden()});
    }
    return out;
}

void GraphqlSchemaExplorer::setTileOpen(int index, bool open) {
    QWidget *tile = m_listLayout->itemAt(index) ? m_listLayout->itemAt(index)->widget() : nullptr;
    if (!tile) return;
    auto *body = tile->findChild<QWidget *>(QStringLiteral("gqlTypeBody"));
    if (body && body->isHidden() == open)
        for (auto *child : tile->findChildren<QWidget *>())
            if (child->property("isHeader").toBool()) static_cast<TileHeader *>(child)->pressed();
}

CardDialog *GqlTextPrompt::ask(QWidget *host, const QString &title, const QString &hint, const QString &confirmLabel,
                               std::function<void(std::optional<QString>)> done) {
    auto *dialog = new CardDialog(host, 468, QStringLiteral("gqlPromptDialog"));
    dialog->setTitle(QString(), title);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("gqlPromptField"));
    field->setPlaceholderText(hint);
    field->setFixedWidth(420);
    field->setStyleSheet(QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(kGqlAccent.name()));
    dialog->content()->addWidget(field);
    auto *cancel = Kit::textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(kGqlAccent, QString(), confirmLabel);
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    auto answered = std::make_shared<bool>(false);
    auto finish = [dialog, done, answered](std::optional<QString> result) {
        if (*answered) return;
        *answered = true;
        dialog->close();
        done(std::move(result));
    };
    QObject::connect(cancel, &QPushButton::clicked, dialog, [finish] { finish(std::nullopt); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [finish, field] { finish(field->text()); });
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [finish, field] { finish(field->text()); });
    QObject::connect(dialog, &ModalOverlay::closed, dialog, [finish] { finish(std::nullopt); });
    dialog->setEnterConfirms(false);
    dialog->open();
    field->setFocus();
    return dialog;
}
