#include "presentation/screens/quick_utils/cron_builder_view.h"

#include <QClipboard>
#include <algorithm>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace QuickUtils {

namespace {

QColor cronSurface(int level) {
    const auto &c = AppTheme::colors();
    if (c.dark) return level == 0 ? QColor(0xFF161B22) : QColor(0xFF1A1F2B);
    return level == 0 ? c.surfaceContainerLow : c.surfaceContainerHigh;
}

QPushButton *cronChip(const QString &label, bool selected) {
    auto *b = new QPushButton(label);
    b->setCursor(Qt::PointingHandCursor);
    const auto &c = AppTheme::colors();
    const QColor accent(kCronAccent);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:12px;"
                                    "padding:3px 10px;font-weight:%4;}")
                         .arg(AppTheme::css(selected ? AppTheme::withAlpha(accent, 0.18) : Qt::transparent),
                              AppTheme::css(selected ? accent : c.mainText),
                              AppTheme::css(selected ? accent : c.outlineVariant),
                              selected ? QStringLiteral("700") : QStringLiteral("400")));
    b->setProperty("selected", selected);
    return b;
}

QWidget *cronCard(QVBoxLayout **inner, int level) {
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("cronCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#cronCard{background:%1;border-radius:12px;}").arg(AppTheme::css(cronSurface(level))));
    *inner = new QVBoxLayout(card);
    (*inner)->setContentsMargins(14, 12, 14, 12);
    (*inner)->setSpacing(8);
    return card;
}

} // namespace

const CronViewVariant &screenCronVariant() {
    static const CronViewVariant v = [] {
        CronViewVariant s;
        s.model = &Cron::screenVariant();
        s.modeLabel = QStringLiteral("Mode:");
        s.visualKey = nullptr;
        s.customKey = nullptr;
        s.expressionLabelKey = "cron_ekspresi_cron";
        s.fieldNoteKey = "cron_format_hint";
        s.presetsKey = "cron_preset_cepat";
        s.cardTitleKey = "cron_ekspresi_cron";
        s.copiedKey = "cron_copied";
        const char *cells[5] = {"cron_field_minute", "cron_field_hour", "cron_field_day", "cron_field_month",
                                "cron_field_weekday"};
        std::copy(cells, cells + 5, s.cellKeys);
        s.nextRunsKey = "cron_next_runs";
        s.emptyRunsKey = "cron_cannot_calc";
        s.allValuesKey = "cron_match_all";
        s.stepKey = "cron_step_value";
        s.valueKey = "cron_specific_value";
        s.fromKey = "cron_from";
        s.toKey = "cron_to";
        const char *types[5] = {"cron_type_every", nullptr, "cron_type_specific", nullptr, nullptr};
        std::copy(types, types + 5, s.typeKeys);
        s.typeTexts[1] = QStringLiteral("Step");
        s.typeTexts[3] = QStringLiteral("Range");
        s.typeTexts[4] = QStringLiteral("Multiple");
        s.copyTooltip = QStringLiteral("Copy expression");
        s.presets = {
            {QStringLiteral("@setiap menit"), QStringLiteral("* * * * *")},
            {QStringLiteral("@setiap 5 menit"), QStringLiteral("*/5 * * * *")},
            {QStringLiteral("@setiap 15 menit"), QStringLiteral("*/15 * * * *")},
            {QStringLiteral("@tiap jam"), QStringLiteral("0 * * * *")},
            {QStringLiteral("@tiap 6 jam"), QStringLiteral("0 */6 * * *")},
            {QStringLiteral("@harian"), QStringLiteral("0 0 * * *")},
            {QStringLiteral("@mingguan"), QStringLiteral("0 0 * * 0")},
            {QStringLiteral("@bulanan"), QStringLiteral("0 0 1 * *")},
            {QStringLiteral("@tahunan"), QStringLiteral("0 0 1 1 *")},
            {QStringLiteral("Senin-Jumat 9am"), QStringLiteral("0 9 * * 1-5")},
        };
        return s;
    }();
    return v;
}

const CronViewVariant &panelCronVariant() {
    static const CronViewVariant v = [] {
        CronViewVariant p;
        p.model = &Cron::panelVariant();
        p.panel = true;
        p.visualKey = "qu_cron_visual";
        p.customKey = "qu_cron_custom";
        p.expressionLabelKey = "qu_cron_expression";
        p.fieldNoteKey = "qu_cron_field_order";
        p.presetsKey = "qu_preset";
        p.cardTitleKey = "qu_cron_expression_title";
        p.copiedKey = "qu_copied_prefix";
        const char *cells[5] = {"qu_cron_minute", "qu_cron_hour", "qu_cron_day", "qu_cron_month", "qu_cron_weekday"};
        std::copy(cells, cells + 5, p.cellKeys);
        p.nextRunsKey = "qu_cron_next_runs";
        p.emptyRunsKey = "qu_cron_check_expr";
        p.allValuesKey = "qu_cron_all_values";
        p.stepKey = "qu_cron_step";
        p.valueKey = "qu_cron_value";
        p.fromKey = "qu_cron_from";
        p.toKey = "qu_cron_to";
        const char *types[5] = {"qu_cron_every", "qu_cron_step", "qu_cron_specific", "qu_cron_range", "qu_cron_multi"};
        std::copy(types, types + 5, p.typeKeys);
        p.listHint = QStringLiteral("0,15,30");
        p.presets = {
            {QStringLiteral("Tiap menit"), QStringLiteral("* * * * *"), "qu_cron_preset_every_min"},
            {QStringLiteral("Tiap 5 menit"), QStringLiteral("*/5 * * * *"), "qu_cron_preset_every_5min"},
            {QStringLiteral("Tiap jam"), QStringLiteral("0 * * * *"), "qu_cron_preset_hourly"},
            {QStringLiteral("Harian"), QStringLiteral("0 0 * * *"), "qu_cron_preset_daily"},
            {QStringLiteral("Minggu"), QStringLiteral("0 0 * * 0"), "qu_cron_preset_weekly"},
            {QStringLiteral("Bulanan"), QStringLiteral("0 0 1 * *"), "qu_cron_preset_monthly"},
            {QStringLiteral("Tahunan"), QStringLiteral("0 0 1 1 *"), "qu_cron_preset_yearly"},
            {QStringLiteral("Kerja 9am"), QStringLiteral("0 9 * * 1-5"), "qu_cron_preset_workday"},
        };
        return p;
    }();
    return v;
}

CronBuilderView::CronBuilderView(const CronViewVariant &variant, QWidget *parent)
    : QWidget(parent), m_variant(variant), m_state(*variant.model), m_clock([] { return QDateTime::currentDateTime(); }) {
    setObjectName(variant.panel ? QStringLiteral("cronPanelView") : QStringLiteral("cronScreenView"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    rebuild();
}

QString CronBuilderView::text(const char *key) const { return tr_(key); }

void CronBuilderView::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
    refreshResult();
}

void CronBuilderView::setBeside(bool beside) {
    if (beside == m_beside) return;
    m_beside = beside;
    rebuild();
}

void CronBuilderView::rebuild() {
    Kit::clearLayout(m_outer, Kit::ClearMode::Detach);
    m_pills.clear();
    auto *editor = new QWidget;
    editor->setObjectName(QStringLiteral("cronEditor"));
    editor->setAttribute(Qt::WA_StyledBackground);
    editor->setStyleSheet(QStringLiteral("#cronEditor{background:%1;}").arg(AppTheme::css(cronSurface(0))));
    m_editorLayout = new QVBoxLayout(editor);
    m_editorLayout->setContentsMargins(14, 14, 14, 14);
    m_editorLayout->setSpacing(10);
    auto *result = new QWidget;
    result->setObjectName(QStringLiteral("cronResult"));
    m_resultLayout = new QVBoxLayout(result);
    m_resultLayout->setContentsMargins(16, 16, 16, 16);
    m_resultLayout->setSpacing(10);
    buildEditor(m_editorLayout);

    if (m_beside) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        editor->setFixedWidth(260);
        row->addWidget(editor);
        row->addWidget(Kit::divider(nullptr, QColor(), Qt::Vertical));
        const Kit::ScrollPage sp = Kit::scrollPage(this, QStringLiteral("cronResultScroll"));
        auto *pageLayout = new QVBoxLayout(sp.page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(result);
        row->addWidget(sp.area, 1);
        m_outer->addLayout(row);
    } else {
        const Kit::ScrollPage sp = Kit::scrollPage(this, QStringLiteral("cronStackScroll"));
        auto *stack = new QVBoxLayout(sp.page);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(editor);
        stack->addWidget(Kit::divider());
        stack->addWidget(result);
        stack->addStretch();
        m_outer->addWidget(sp.area);
    }
    refreshResult();
}

void CronBuilderView::buildEditor(QVBoxLayout *col) {
    const auto &c = AppTheme::colors();
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(6);
    modeRow->addWidget(Kit::label(m_variant.panel ? text("qu_cron_mode") + QLatin1Char(':') : m_variant.modeLabel,
                                  c.secondaryText, Kit::pt(9), QFont::DemiBold));
    QPushButton *visual = cronChip(m_variant.visualKey ? text(m_variant.visualKey) : QStringLiteral("Visual"), !m_state.customMode);
    visual->setObjectName(QStringLiteral("cronModeVisual"));
    connect(visual, &QPushButton::clicked, this, [this] { setCustomMode(false); });
    QPushButton *custom = cronChip(m_variant.customKey ? text(m_variant.customKey) : QStringLiteral("Custom"), m_state.customMode);
    custom->setObjectName(QStringLiteral("cronModeCustom"));
    connect(custom, &QPushButton::clicked, this, [this] { setCustomMode(true); });
    modeRow->addWidget(visual);
    modeRow->addWidget(custom);
    modeRow->addStretch();
    col->addLayout(modeRow);

    if (m_state.customMode) {
        col->addWidget(Kit::caption(text(m_variant.expressionLabelKey), c.secondaryText, Kit::pt(7.5), QFont::Bold, 1.2));
        auto *field = new QLineEdit(m_state.customText);
        field->setObjectName(QStringLiteral("cronCustomText"));
        field->setFont(AppTheme::monospaceFont(11));
        field->setPlaceholderText(QStringLiteral("* * * * *"));
        connect(field, &QLineEdit::textEdited, this, [this](const QString &t) {
            m_state.customText = t;
            refreshResult();
        });
        col->addWidget(field);
        col->addWidget(Kit::paragraph(text(m_variant.fieldNoteKey), c.secondaryText, Kit::pt(8)));
        col->addStretch();
    } else {
        auto *rows = new QWidget;
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(12);
        for (int i = 0; i < 5; ++i) rowsLayout->addWidget(fieldRow(i));
        rowsLayout->addStretch();
        auto *area = new QScrollArea;
        area->setObjectName(QStringLiteral("cronFieldScroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(rows);
        area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
        if (m_variant.panel) area->setFixedHeight(300);
        col->addWidget(area, m_variant.panel ? 0 : 1);
    }

    col->addWidget(Kit::divider());
    col->addWidget(Kit::caption(text(m_variant.presetsKey), c.secondaryText, Kit::pt(7.5), QFont::Bold, 1.2));
    auto *presetHolder = new QWidget;
    auto *flow = new FlowLayout(presetHolder, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const CronPreset &p : m_variant.presets) {
        QPushButton *chip = cronChip(p.key ? text(p.key) : p.label, false);
        chip->setObjectName(QStringLiteral("cronPreset"));
        chip->setProperty("expression", p.expression);
        connect(chip, &QPushButton::clicked, this, [this, e = p.expression] { applyPreset(e); });
        flow->addWidget(chip);
    }
    col->addWidget(presetHolder);
}

QWidget *CronBuilderView::fieldRow(int index) {
    const auto &c = AppTheme::colors();
    Cron::CronField &f = m_state.fields[size_t(index)];
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("cronField%1").arg(index));
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *header = new QHBoxLayout;
    QLabel *pill = Kit::badge(f.toExpr(), QColor(kCronAccent), Kit::pt(8.5), QFont::Bold);
    pill->setObjectName(QStringLiteral("cronFieldPill"));
    pill->setFont(AppTheme::monospaceFont(8.5));
    m_pills << pill;
    header->addWidget(pill);
    static const char *fieldNameKeys[5] = {"qu_cron_minute", "qu_cron_hour", "qu_cron_day", "qu_cron_month", "qu_cron_weekday"};
    header->addWidget(Kit::label(m_variant.panel ? text(fieldNameKeys[index]) : f.label, c.mainText, Kit::pt(9.5), QFont::DemiBold));
    header->addStretch();
    header->addWidget(Kit::label(f.hint, c.secondaryText, Kit::pt(8)));
    v->addLayout(header);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    for (int t = 0; t < Cron::kFieldTypeCount; ++t) {
        const QString label = m_variant.typeKeys[t] ? text(m_variant.typeKeys[t]) : m_variant.typeTexts[t];
        QPushButton *chip = cronChip(label, int(f.type) == t);
        chip->setObjectName(QStringLiteral("cronType_") + Cron::fieldTypeName(Cron::FieldType(t)));
        connect(chip, &QPushButton::clicked, this, [this, index, t] {
            m_state.fields[size_t(index)].type = Cron::FieldType(t);
            rebuild();
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    auto *chipHolder = new QWidget;
    chipHolder->setLayout(chips);
    const Kit::ScrollPage sp = Kit::scrollPage(nullptr, QStringLiteral("cronTypeScroll"), Qt::Horizontal);
    (new QVBoxLayout(sp.page))->addWidget(chipHolder);
    sp.page->layout()->setContentsMargins(0, 0, 0, 0);
    sp.area->setFixedHeight(chipHolder->sizeHint().height() + 2);
    v->addWidget(sp.area);

    switch (f.type) {
    case Cron::FieldType::every:
        v->addWidget(Kit::label(text(m_variant.allValuesKey), c.secondaryText, Kit::pt(8.5)));
        break;
    case Cron::FieldType::step:
        v->addWidget(numInput(text(m_variant.stepKey), f.stepValue, 1, f.max,
                              [this, index](int n) { m_state.fields[size_t(index)].stepValue = n; }));
        break;
    case Cron::FieldType::specific:
        v->addWidget(numInput(text(m_variant.valueKey), f.specific, f.min, f.max,
                              [this, index](int n) { m_state.fields[size_t(index)].specific = n; }));
        break;
    case Cron::FieldType::range: {
        auto *h = new QHBoxLayout;
        h->addWidget(numInput(text(m_variant.fromKey), f.rangeFrom, f.min, f.max,
                              [this, index](int n) { m_state.fields[size_t(index)].rangeFrom = n; }));
        h->addWidget(Kit::label(QStringLiteral("—"), c.secondaryText, Kit::pt(9)));
        h->addWidget(numInput(text(m_variant.toKey), f.rangeTo, f.min, f.max,
                              [this, index](int n) { m_state.fields[size_t(index)].rangeTo = n; }));
        v->addLayout(h);
        break;
    }
    case Cron::FieldType::multiple: {
        auto *list = new QLineEdit;
        list->setObjectName(QStringLiteral("cronListInput"));
        list->setPlaceholderText(m_variant.listHint.isEmpty() ? text("cron_multi_hint") : m_variant.listHint);
        connect(list, &QLineEdit::textEdited, this, [this, index](const QString &t) {
            Cron::CronField &field = m_state.fields[size_t(index)];
            field.values.clear();
            for (const QString &item : t.split(QLatin1Char(','))) {
                const qint64 n = Cron::readInteger(item).value_or(0);
                if (n >= field.min && n <= field.max) field.values << int(n);
            }
            refreshResult();
        });
        v->addWidget(list);
        break;
    }
    }
    return row;
}

QWidget *CronBuilderView::numInput(const QString &label, int value, int lo, int hi, std::function<void(int)> set) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cronNumInput"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(Kit::label(label, c.secondaryText, Kit::pt(8)));
    auto *h = new QHBoxLayout;
    h->setSpacing(4);
    QPushButton *minus = Kit::iconButton(QStringLiteral("remove"), c.mainText, QString(), 16);
    minus->setObjectName(QStringLiteral("cronMinus"));
    minus->setEnabled(value > lo);
    auto *field = new QLineEdit(QString::number(value));
    field->setObjectName(QStringLiteral("cronNumber"));
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    QPushButton *plus = Kit::iconButton(QStringLiteral("add"), c.mainText, QString(), 16);
    plus->setObjectName(QStringLiteral("cronPlus"));
    plus->setEnabled(value < hi);
    connect(minus, &QPushButton::clicked, this, [this, set, value] {
        set(value - 1);
        rebuild();
    });
    connect(plus, &QPushButton::clicked, this, [this, set, value] {
        set(value + 1);
        rebuild();
    });
    connect(field, &QLineEdit::textEdited, this, [this, set, lo, hi, minus, plus](const QString &t) {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (!ok || n < lo || n > hi) return;
        set(n);
        minus->setEnabled(n > lo);
        plus->setEnabled(n < hi);
        refreshResult();
    });
    h->addWidget(minus);
    h->addWidget(field, 1);
    h->addWidget(plus);
    v->addLayout(h);
    return box;
}

void CronBuilderView::refreshResult() {
    if (!m_resultLayout) return;
    for (int i = 0; i < m_pills.size(); ++i) m_pills[i]->setText(m_state.fields[size_t(i)].toExpr());
    Kit::clearLayout(m_resultLayout, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    const QColor accent(kCronAccent);
    const QString expr = m_state.expr();
    const QDateTime now = m_clock();

    QVBoxLayout *card = nullptr;
    m_resultLayout->addWidget(cronCard(&card, 1));
    auto *title = new QHBoxLayout;
    if (!m_variant.panel) title->addWidget(Kit::iconLabel(QStringLiteral("terminal"), accent, 16));
    title->addWidget(Kit::caption(text(m_variant.cardTitleKey), c.secondaryText, Kit::pt(7.5), QFont::Bold, 1.2));
    title->addStretch();
    QPushButton *copyButton = Kit::iconButton(QStringLiteral("content_copy"), accent, m_variant.copyTooltip, 16);
    copyButton->setObjectName(QStringLiteral("cronCopy"));
    connect(copyButton, &QPushButton::clicked, this, &CronBuilderView::copyExpression);
    title->addWidget(copyButton);
    card->addLayout(title);
    QFont big = AppTheme::monospaceFont(17);
    big.setBold(true);
    QLabel *exprLabel = Kit::label(expr, accent, big);
    exprLabel->setObjectName(QStringLiteral("cronExpression"));
    exprLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addWidget(exprLabel);
    auto *cells = new QHBoxLayout;
    cells->setSpacing(6);
    const QStringList parts = Cron::cellParts(expr);
    for (int i = 0; i < 5; ++i) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        QLabel *value = Kit::label(parts[i], c.mainText, AppTheme::monospaceFont(11));
        value->setObjectName(QStringLiteral("cronCell"));
        value->setAlignment(Qt::AlignCenter);
        cell->addWidget(value);
        QLabel *name = Kit::label(text(m_variant.cellKeys[i]), c.secondaryText, Kit::pt(7.5));
        name->setAlignment(Qt::AlignCenter);
        cell->addWidget(name);
        cells->addLayout(cell, 1);
    }
    card->addLayout(cells);

    QVBoxLayout *desc = nullptr;
    m_resultLayout->addWidget(cronCard(&desc, 1));
    auto *descRow = new QHBoxLayout;
    descRow->addWidget(Kit::iconLabel(QStringLiteral("translate"), accent, 16), 0, Qt::AlignTop);
    QLabel *description = Kit::paragraph(Cron::describe(expr, *m_variant.model), c.mainText, Kit::pt(9.5));
    description->setObjectName(QStringLiteral("cronDescription"));
    descRow->addWidget(description, 1);
    desc->addLayout(descRow);

    m_resultLayout->addWidget(Kit::caption(text(m_variant.nextRunsKey), c.secondaryText, Kit::pt(7.5), QFont::Bold, 1.2));
    auto *runsHolder = new QWidget;
    auto *runs = new QVBoxLayout(runsHolder);
    runs->setContentsMargins(0, 0, 0, 0);
    runs->setSpacing(6);
    const QList<QDateTime> next = Cron::nextRuns(expr, now, m_variant.model->searchBound);
    if (next.isEmpty()) {
        QLabel *empty = Kit::paragraph(text(m_variant.emptyRunsKey), c.error, Kit::pt(9));
        empty->setObjectName(QStringLiteral("cronNoRuns"));
        runs->addWidget(empty);
    }
    for (int i = 0; i < next.size(); ++i) {
        const bool first = i == 0;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("cronRun"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#cronRun{background:%1;border-radius:10px;border:1px solid %2;}")
                               .arg(AppTheme::css(cronSurface(1)), AppTheme::css(first ? accent : Qt::transparent)));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 12, 8);
        QLabel *badge = Kit::label(QString::number(i + 1), first ? Qt::white : accent, Kit::pt(8.5), QFont::Bold);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(24, 24);
        badge->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;")
                                 .arg(AppTheme::css(first ? accent : AppTheme::withAlpha(accent, 0.15))));
        h->addWidget(badge);
        QLabel *date = Kit::label(Cron::runDateText(next[i], *m_variant.model), c.mainText, AppTheme::monospaceFont(9.5));
        date->setObjectName(QStringLiteral("cronRunDate"));
        if (first) {
            QFont f = date->font();
            f.setBold(true);
            date->setFont(f);
        }
        h->addWidget(date, 1);
        QLabel *until = Kit::label(Cron::timeUntilText(now, next[i], *m_variant.model), c.secondaryText, Kit::pt(8.5));
        until->setObjectName(QStringLiteral("cronRunUntil"));
        h->addWidget(until);
        runs->addWidget(row);
    }
    runs->addStretch();
    if (m_variant.panel) {
        auto *area = new QScrollArea;
        area->setObjectName(QStringLiteral("cronRunsScroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(runsHolder);
        area->setFixedHeight(300);
        m_resultLayout->addWidget(area);
    } else {
        m_resultLayout->addWidget(runsHolder);
    }
    // Our own warning: the tool lists runs where both days hold, cron runs on either.
    if (Cron::bothDaysRestricted(expr)) {
        QLabel *note = Kit::paragraph(text("cron_either_day_note"), QColor(0xFFF59E0B), Kit::pt(8.5));
        note->setObjectName(QStringLiteral("cronEitherDayNote"));
        m_resultLayout->addWidget(note);
    }
    m_resultLayout->addStretch();
}

void CronBuilderView::setCustomMode(bool custom) {
    m_state.customMode = custom;
    if (custom) m_state.customText = m_state.visualExpr();
    rebuild();
}

void CronBuilderView::applyPreset(const QString &expression) {
    m_state.customMode = true;
    m_state.customText = expression;
    rebuild();
}

void CronBuilderView::copyExpression() {
    const QString expr = m_state.expr();
    QGuiApplication::clipboard()->setText(expr);
    m_copied = expr;
    FloatingMessage::show(this, text(m_variant.copiedKey) + QStringLiteral(": ") + expr, 2000);
}

bool CronBuilderView::hasUnsavedChanges() const {
    return m_state.customMode && !m_state.expr().isEmpty() && m_state.expr() != m_copied;
}

QString CronBuilderView::unsavedSummary() const { return tr_("cron_unsaved_summary").arg(m_state.expr()); }

QFuture<bool> CronBuilderView::saveUnsavedChanges() {
    // The expression has no store of its own: keeping it means the clipboard.
    copyExpression();
    return async::ready(true);
}

void CronBuilderView::discardUnsavedChanges() { m_copied = m_state.expr(); }

} // namespace QuickUtils
