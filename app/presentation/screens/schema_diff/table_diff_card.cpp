#include "presentation/screens/schema_diff/table_diff_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/schema_diff/schema_diff_model.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;
using namespace SchemaDiffModel;

namespace {

QFont mono(qreal points, int weight = QFont::Normal) {
    QFont f = AppTheme::monospaceFont(points);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// A frame tinted and outlined in the colour (cards, rows, pills).
void tint(QWidget *w, const QString &name, const QColor &color, qreal fill, qreal outline, int radius) {
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                         .arg(name, css(withOpacity(color, fill)), css(withOpacity(color, outline)))
                         .arg(radius));
}

QWidget *statusCell(DiffStatus status, QWidget *parent) {
    const StatusStyle st = statusStyle(status);
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(Kit::iconLabel(st.icon, st.color, 13, w));
    row->addWidget(Kit::label(st.label, st.color, Kit::pt(7.5), 600, w));
    row->addStretch();
    return w;
}

// _ColHeader: small, semi-bold, muted.
QLabel *colHeader(const QString &text, QWidget *parent) {
    auto *l = Kit::styled(new ElidedLabel(text, parent), AppTheme::colors().onSurfaceVariant, Kit::pt(7.5), 600);
    return l;
}

QLabel *monoCell(const QString &text, const QColor &color, QWidget *parent) {
    auto *l = new ElidedLabel(text, parent);
    l->setFont(mono(8.5));
    Kit::setTextColor(l, color);
    return l;
}

} // namespace

QWidget *_MiniBadge(const QString &icon, int count, const QColor &color, const QString &tooltip, QWidget *parent) {
    auto *w = new QWidget(parent);
    tint(w, QStringLiteral("miniBadge"), color, 0.12, 0.4, 8);
    w->setToolTip(tooltip);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(6, 1, 6, 1);
    row->setSpacing(3);
    row->addWidget(Kit::iconLabel(icon, color, 11, w));
    auto *n = Kit::label(QString::number(count), color, Kit::pt(7.5), 700, w);
    n->setObjectName(QStringLiteral("miniBadgeCount"));
    row->addWidget(n);
    return w;
}

_TableDiffCard::_TableDiffCard(TableSchemaDiff diff, QString sourceDatabase, QString targetDatabase, QWidget *parent)
    : QFrame(parent), m_diff(std::move(diff)), m_sourceDb(std::move(sourceDatabase)), m_targetDb(std::move(targetDatabase)),
      m_expanded(m_diff.status == DiffStatus::different) {
    const auto &c = AppTheme::colors();
    const StatusStyle st = statusStyle(m_diff.status);
    setObjectName(QStringLiteral("tableDiffCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#tableDiffCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(css(c.surfaceContainerLow), css(withOpacity(st.color, 0.35))));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    buildHeader();
    if (m_expanded) buildBody();
}

void _TableDiffCard::buildHeader() {
    const auto &c = AppTheme::colors();
    const StatusStyle st = statusStyle(m_diff.status);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("tableDiffHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), st.color, 18, m_header));
    auto *name = new ElidedLabel(m_diff.tableName, m_header);
    name->setObjectName(QStringLiteral("tableDiffName"));
    name->setFont(mono(9.5, QFont::DemiBold));
    Kit::setTextColor(name, c.onSurface);
    row->addWidget(name, 1);
    if (const int n = changedCount(m_diff.indexes))
        row->addWidget(_MiniBadge(QStringLiteral("key"), n, kIndex, QStringLiteral("Index changes"), m_header));
    if (const int n = changedCount(m_diff.foreignKeys))
        row->addWidget(_MiniBadge(QStringLiteral("link"), n, kForeignKey, QStringLiteral("Foreign key changes"), m_header));
    auto *pill = new QWidget(m_header);
    tint(pill, QStringLiteral("statusPill"), st.color, 0.12, 0.0, 8);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(8, 2, 8, 2);
    pillRow->setSpacing(4);
    pillRow->addWidget(Kit::iconLabel(st.icon, st.color, 13, pill));
    auto *label = Kit::label(st.label, st.color, Kit::pt(7.5), 600, pill);
    label->setObjectName(QStringLiteral("statusPillLabel"));
    pillRow->addWidget(label);
    row->addWidget(pill);
    if (m_diff.status == DiffStatus::different) {
        m_chevron = Kit::iconLabel(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), c.onSurfaceVariant, 20, m_header);
        m_chevron->setObjectName(QStringLiteral("tableDiffChevron"));
        row->addWidget(m_chevron);
        m_header->setCursor(Qt::PointingHandCursor);
        m_header->installEventFilter(this);
    }
    layout()->addWidget(m_header);
}

void _TableDiffCard::buildBody() {
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("tableDiffBody"));
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);
    auto section = [&](QWidget *w) {
        col->addWidget(Kit::divider(m_body));
        col->addWidget(w);
    };
    if (changedCount(m_diff.columns)) section(_buildColumnTable());
    if (m_diff.hasIndexChanges()) section(_buildIndexSection());
    if (m_diff.hasFkChanges()) section(_buildFkSection());
    layout()->addWidget(m_body);
}

void _TableDiffCard::toggle() {
    if (m_diff.status != DiffStatus::different) return;
    m_expanded = !m_expanded;
    Kit::setIcon(m_chevron, m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), AppTheme::colors().onSurfaceVariant, 20);
    if (m_expanded && !m_body) buildBody();
    if (m_body) m_body->setVisible(m_expanded);
}

void _TableDiffCard::setDatabases(const QString &sourceDatabase, const QString &targetDatabase) {
    m_sourceDb = sourceDatabase;
    m_targetDb = targetDatabase;
    if (m_sourceHeading) static_cast<ElidedLabel *>(m_sourceHeading)->setFullText(QStringLiteral("Source (") + m_sourceDb + QLatin1Char(')'));
    if (m_targetHeading) static_cast<ElidedLabel *>(m_targetHeading)->setFullText(QStringLiteral("Target (") + m_targetDb + QLatin1Char(')'));
}

bool _TableDiffCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        toggle();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

QWidget *_TableDiffCard::_buildColumnTable() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("columnTable"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(14, 8, 14, 4);
    col->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(colHeader(tr_("schemadiff_col_column"), w), 3);
    m_sourceHeading = colHeader(QStringLiteral("Source (") + m_sourceDb + QLatin1Char(')'), w);
    m_sourceHeading->setObjectName(QStringLiteral("sourceHeading"));
    head->addWidget(m_sourceHeading, 3);
    m_targetHeading = colHeader(QStringLiteral("Target (") + m_targetDb + QLatin1Char(')'), w);
    m_targetHeading->setObjectName(QStringLiteral("targetHeading"));
    head->addWidget(m_targetHeading, 3);
    head->addWidget(colHeader(QStringLiteral("Status"), w), 2);
    col->addLayout(head);
    for (const ColumnDiff &d : m_diff.columns) {
        if (d.status == DiffStatus::same) continue;
        const StatusStyle st = statusStyle(d.status);
        auto *rowW = new QWidget(w);
        tint(rowW, QStringLiteral("columnRow"), st.color, 0.06, 0.25, 6);
        rowW->setProperty("column", d.name);
        auto *row = new QHBoxLayout(rowW);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(8);
        auto *nameBox = new QWidget(rowW);
        auto *nameCol = new QVBoxLayout(nameBox);
        nameCol->setContentsMargins(0, 0, 0, 0);
        nameCol->setSpacing(3);
        nameCol->addWidget(monoCell(d.name, c.onSurface, nameBox));
        if (!d.changes.isEmpty()) {
            auto *tags = new FlowLayout(nullptr, 4);
            for (const QString &change : d.changes) {
                Kit::BadgeLook look;
                look.radius = 4;
                look.padX = 4;
                look.padY = 0;
                tags->addWidget(Kit::badge(change, kTarget, Kit::pt(6.5), 600, look, nameBox));
            }
            nameCol->addLayout(tags);
        }
        row->addWidget(nameBox, 3);
        const bool typeChanged = d.changes.contains(QStringLiteral("Type"));
        QLabel *src = monoCell(sourceType(d), typeChanged ? kTarget : c.onSurfaceVariant, rowW);
        src->setObjectName(QStringLiteral("sourceType"));
        row->addWidget(src, 3);
        QLabel *tgt = monoCell(targetType(d), typeChanged ? kTargetOnly : c.onSurfaceVariant, rowW);
        tgt->setObjectName(QStringLiteral("targetType"));
        row->addWidget(tgt, 3);
        row->addWidget(statusCell(d.status, rowW), 2);
        col->addWidget(rowW);
    }
    return w;
}

namespace {
QWidget *sectionOf(const QString &icon, const QString &title, const QColor &color, QVBoxLayout *&col) {
    auto *w = new QWidget;
    col = new QVBoxLayout(w);
    col->setContentsMargins(14, 8, 14, 4);
    col->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(Kit::iconLabel(icon, color, 14, w));
    head->addWidget(Kit::label(title, color, Kit::pt(7.5), 700, w));
    head->addStretch();
    col->addLayout(head);
    return w;
}
} // namespace

QWidget *_TableDiffCard::_buildIndexSection() {
    QVBoxLayout *col = nullptr;
    QWidget *w = sectionOf(QStringLiteral("key"), QStringLiteral("INDEXES (%1)").arg(changedCount(m_diff.indexes)), kIndex, col);
    w->setObjectName(QStringLiteral("indexSection"));
    for (const IndexDiff &d : m_diff.indexes)
        if (d.status != DiffStatus::same) col->addWidget(_objRow(d, indexDetail(d)));
    return w;
}

QWidget *_TableDiffCard::_buildFkSection() {
    QVBoxLayout *col = nullptr;
    QWidget *w = sectionOf(QStringLiteral("link"), QStringLiteral("FOREIGN KEYS (%1)").arg(changedCount(m_diff.foreignKeys)), kForeignKey, col);
    w->setObjectName(QStringLiteral("fkSection"));
    for (const ForeignKeyDiff &d : m_diff.foreignKeys)
        if (d.status != DiffStatus::same) col->addWidget(_objRow(d, foreignKeyDetail(d)));
    return w;
}

QWidget *_TableDiffCard::_objRow(const SchemaItemDiff &item, const QString &detail) {
    const auto &c = AppTheme::colors();
    const StatusStyle st = statusStyle(item.status);
    auto *w = new QWidget;
    tint(w, QStringLiteral("objRow"), st.color, 0.06, 0.25, 6);
    w->setProperty("item", item.name);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(monoCell(item.name, c.onSurface, w));
    QLabel *d = monoCell(detail, c.onSurfaceVariant, w);
    d->setFont(mono(7.5));
    d->setObjectName(QStringLiteral("objDetail"));
    texts->addWidget(d);
    if (!item.changes.isEmpty()) {
        QLabel *ch = Kit::label(QStringLiteral("diff: ") + item.changes.join(QStringLiteral(", ")), kTarget, Kit::pt(7), 500, w);
        ch->setObjectName(QStringLiteral("objChanges"));
        texts->addWidget(ch);
    }
    row->addLayout(texts, 1);
    auto *status = statusCell(item.status, w);
    row->addWidget(status, 0, Qt::AlignVCenter);
    return w;
}
