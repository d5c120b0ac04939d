#include "presentation/screens/dbi/dbi_filter_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/screens/dbi/dbi_shelf_ops.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {

constexpr std::array<DbiAgg, 5> kFilterRankAggs{DbiAgg::sum, DbiAgg::avg, DbiAgg::count, DbiAgg::max, DbiAgg::min};

// A label above its field.
QWidget *filterLabelled(const QString &label, QWidget *field) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(Kit::label(label, c.onSurfaceVariant, 12, QFont::DemiBold, box));
    col->addWidget(field);
    return box;
}

} // namespace

QList<DbiFilterKind> _FilterEditorDialog::offeredKinds(DbiDataType type) {
    switch (type) {
    case DbiDataType::number: return {DbiFilterKind::range, DbiFilterKind::topN};
    case DbiDataType::date: return {DbiFilterKind::dateRange, DbiFilterKind::topN};
    case DbiDataType::text:
    case DbiDataType::boolean: break;
    }
    return {DbiFilterKind::inList, DbiFilterKind::topN};
}

QString _FilterEditorDialog::kindLabel(DbiFilterKind kind) {
    switch (kind) {
    case DbiFilterKind::inList: return QStringLiteral("Pilih nilai");
    case DbiFilterKind::range: return QStringLiteral("Rentang");
    case DbiFilterKind::dateRange: return QStringLiteral("Rentang tanggal");
    case DbiFilterKind::topN: return QStringLiteral("Top-N");
    }
    return {};
}

_FilterEditorDialog::_FilterEditorDialog(QWidget *host, DbiFilterDef filter, QStringList values, QList<DbiField> measures)
    : CardDialog(host, 444, QStringLiteral("dbiFilterEditor")), m_initial(std::move(filter)), m_values(std::move(values)),
      m_measures(std::move(measures)), m_kind(m_initial.kind), m_selected(m_initial.values), m_rankAgg(m_initial.topNAgg),
      m_rankMeasure(m_initial.topNMeasure) {
    const auto &c = AppTheme::colors();
    m_selected.removeDuplicates();
    if (!m_rankMeasure && !m_measures.isEmpty()) m_rankMeasure = m_measures.first().name;
    setTitle(QStringLiteral("filter_alt"), QStringLiteral("Filter \u00B7 ") + m_initial.field.name);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (DbiFilterKind kind : offeredKinds(m_initial.field.dataType)) {
        auto *chip = Kit::pill(c.primary, QString(), kindLabel(kind), 0.0, 0.45);
        chip->setObjectName(QStringLiteral("dbiFilterKind:") + dbi::valueName(kind));
        chip->setCheckable(true);
        chip->setProperty("kind", int(kind));
        connect(chip, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    content()->addLayout(chips);

    m_min = new QLineEdit(dbishelf::boundText(m_initial.rangeMin));
    m_max = new QLineEdit(dbishelf::boundText(m_initial.rangeMax));
    m_from = new QLineEdit(m_initial.dateStart.value_or(QString()));
    m_to = new QLineEdit(m_initial.dateEnd.value_or(QString()));
    m_topN = new QLineEdit(QString::number(m_initial.topN));
    m_min->setObjectName(QStringLiteral("dbiFilterMin"));
    m_max->setObjectName(QStringLiteral("dbiFilterMax"));
    m_from->setObjectName(QStringLiteral("dbiFilterFrom"));
    m_to->setObjectName(QStringLiteral("dbiFilterTo"));
    m_topN->setObjectName(QStringLiteral("dbiFilterTopN"));

    m_editors[int(DbiFilterKind::inList)] = pickEditor();
    m_editors[int(DbiFilterKind::range)] = rangeEditor();
    m_editors[int(DbiFilterKind::dateRange)] = dateEditor();
    m_editors[int(DbiFilterKind::topN)] = topNEditor();
    for (QWidget *editor : m_editors) content()->addWidget(editor);

    auto *cancel = Kit::textButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *apply = Kit::filledButton(c.primary, QString(), QStringLiteral("Terapkan"));
    apply->setObjectName(QStringLiteral("dialogConfirm"));
    actions()->addWidget(cancel);
    actions()->addWidget(apply);
    connect(cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT answered(std::nullopt);
        close();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        Q_EMIT answered(applied());
        close();
    });
    connect(this, &ModalOverlay::closed, this, [this] { Q_EMIT answered(std::nullopt); });
    showEditor();
}

QWidget *_FilterEditorDialog::pickEditor() {
    const auto &c = AppTheme::colors();
    if (m_values.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("Tidak ada nilai untuk dipilih."), c.onSurfaceVariant, 13);
        none->setObjectName(QStringLiteral("dbiFilterNoValues"));
        return none;
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const QString &value : std::as_const(m_values)) {
        auto *check = new QCheckBox(list);
        check->setObjectName(QStringLiteral("dbiFilterValue"));
        check->setProperty("value", value);
        check->setText(check->fontMetrics().elidedText(value, Qt::ElideRight, 340));
        check->setChecked(m_selected.contains(value));
        connect(check, &QCheckBox::toggled, this, [this, value](bool on) {
            m_selected.removeAll(value);
            if (on) m_selected << value;
        });
        col->addWidget(check);
    }
    scroll->setWidget(list);
    scroll->setMaximumHeight(280);
    scroll->setMinimumHeight(qMin(280, list->sizeHint().height()));
    return scroll;
}

QWidget *_FilterEditorDialog::rangeEditor() {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(filterLabelled(QStringLiteral("Min"), m_min), 1);
    row->addWidget(filterLabelled(QStringLiteral("Max"), m_max), 1);
    return box;
}

QWidget *_FilterEditorDialog::dateEditor() {
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(filterLabelled(QStringLiteral("Dari (YYYY-MM-DD)"), m_from));
    col->addWidget(filterLabelled(QStringLiteral("Sampai (YYYY-MM-DD)"), m_to));
    return box;
}

QWidget *_FilterEditorDialog::topNEditor() {
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(filterLabelled(QStringLiteral("N teratas"), m_topN));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_agg = new QComboBox;
    m_agg->setObjectName(QStringLiteral("dbiFilterAgg"));
    for (DbiAgg agg : kFilterRankAggs) m_agg->addItem(dbi::valueName(agg).toUpper(), int(agg));
    m_agg->setCurrentIndex(qMax(0, m_agg->findData(int(m_rankAgg))));
    connect(m_agg, &QComboBox::activated, this, [this](int at) { m_rankAgg = DbiAgg(m_agg->itemData(at).toInt()); });
    m_measure = new QComboBox;
    m_measure->setObjectName(QStringLiteral("dbiFilterMeasure"));
    m_measure->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_measure->setMinimumContentsLength(8);
    for (const DbiField &f : std::as_const(m_measures)) m_measure->addItem(f.name, f.name);
    m_measure->setCurrentIndex(m_rankMeasure ? m_measure->findData(*m_rankMeasure) : -1);
    connect(m_measure, &QComboBox::activated, this, [this](int at) { m_rankMeasure = m_measure->itemData(at).toString(); });
    row->addWidget(filterLabelled(QStringLiteral("Agregasi"), m_agg), 1);
    row->addWidget(filterLabelled(QStringLiteral("Ukuran"), m_measure), 2);
    col->addLayout(row);
    return box;
}

void _FilterEditorDialog::setKind(DbiFilterKind kind) {
    m_kind = kind;
    showEditor();
}

void _FilterEditorDialog::showEditor() {
    const auto &c = AppTheme::colors();
    for (QPushButton *chip : std::as_const(m_chips)) {
        const bool on = DbiFilterKind(chip->property("kind").toInt()) == m_kind;
        chip->setChecked(on);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                           " padding: 4px 12px; }")
                                .arg(AppTheme::css(on ? AppTheme::withOpacity(c.primary, 0.18) : QColor(Qt::transparent)),
                                     AppTheme::css(on ? c.primary : c.onSurfaceVariant),
                                     AppTheme::css(AppTheme::withOpacity(on ? c.primary : c.outline, 0.6))));
    }
    for (int k = 0; k < 4; ++k) m_editors[k]->setVisible(k == int(m_kind));
}

DbiFilterDef _FilterEditorDialog::applied() const {
    DbiFilterDef out = m_initial;
    out.kind = m_kind;
    switch (m_kind) {
    case DbiFilterKind::inList: out.values = m_selected; break;
    case DbiFilterKind::range:
        out.rangeMin = dbishelf::readBound(m_min->text());
        out.rangeMax = dbishelf::readBound(m_max->text());
        break;
    case DbiFilterKind::dateRange:
        out.dateStart = m_from->text().trimmed();
        out.dateEnd = m_to->text().trimmed();
        break;
    case DbiFilterKind::topN:
        out.topN = dbishelf::readTopN(m_topN->text());
        out.topNAgg = m_rankAgg;
        out.topNMeasure = m_rankMeasure;
        break;
    }
    return out;
}

QFuture<std::optional<DbiFilterDef>> _FilterEditorDialog::ask(QWidget *host, const DbiFilterDef &filter, const QStringList &values,
                                                              const QList<DbiField> &measures) {
    auto promise = async::startedPromise<std::optional<DbiFilterDef>>();
    auto *dialog = new _FilterEditorDialog(host, filter, values, measures);
    connect(dialog, &_FilterEditorDialog::answered, dialog, [promise](const std::optional<DbiFilterDef> &f) {
        if (promise->future().isFinished()) return;
        promise->addResult(f);
        promise->finish();
    });
    dialog->open();
    return promise->future();
}
