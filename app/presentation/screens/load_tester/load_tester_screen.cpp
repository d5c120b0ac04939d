#include "presentation/screens/load_tester/load_tester_screen.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "presentation/screens/load_tester/load_tester_charts.h"
#include "presentation/screens/load_tester/load_tester_dialogs.h"
#include "presentation/screens/load_tester/load_tester_editor.h"
#include "presentation/screens/load_tester/load_tester_report.h"
#include "presentation/screens/load_tester/load_tester_run_settings.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"

using namespace loadtest;

namespace {

QString ltsS(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QString ltAppName(const ProjectPtr &p, int position) {
    return p->name.text().isEmpty() ? QStringLiteral("App %1").arg(position + 1) : p->name.text();
}

int ltStepCount(const ProjectPtr &p) {
    int n = 0;
    for (const auto &g : p->groups) n += int(g->steps.size());
    return n;
}

// A small rounded square badge in the accent with the number in bold white.
QLabel *_stepNum(const QString &number, QWidget *parent) {
    auto *l = new QLabel(number, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(22, 22);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 6px; font-weight: 700; font-size: 12px; }")
                         .arg(AppTheme::css(LoadTesterColors::kAccent)));
    return l;
}

QWidget *_sectionHeader(const QString &number, const QString &title, QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(8);
    row->addWidget(_stepNum(number, w));
    row->addWidget(Kit::label(title, AppTheme::colors().mainText, 15, QFont::Bold, w), 1);
    return w;
}

QFrame *ltBox(const QColor &fill, const QColor &border, QWidget *parent, const QString &name = QStringLiteral("ltBox")) {
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                         .arg(name, AppTheme::css(fill), AppTheme::css(border)));
    return f;
}

class LtRailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {190, 40}; }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override {
        const auto &c = AppTheme::colors();
        const bool selected = index.data(Qt::UserRole + 1).toBool();
        const QRectF r = QRectF(opt.rect).adjusted(6, 2, -6, -2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            p->setBrush(AppTheme::withOpacity(LoadTesterColors::kAccent, 0.12));
            p->setPen(QPen(LoadTesterColors::kAccent, 1));
            p->drawRoundedRect(r, 8, 8);
        }
        MaterialIcons::paint(*p, QRectF(r.left() + 8, r.center().y() - 8, 16, 16), QStringLiteral("smartphone"),
                             selected ? LoadTesterColors::kAccent : c.secondaryText);
        QFont mono = AppTheme::monospaceFont(8);
        p->setFont(mono);
        p->setPen(c.secondaryText);
        const QString count = index.data(Qt::UserRole).toString();
        const int cw = QFontMetrics(mono).horizontalAdvance(count);
        p->drawText(QRectF(r.right() - 8 - cw, r.top(), cw, r.height()), Qt::AlignVCenter, count);
        QFont f = Kit::bodyFont(13, selected ? QFont::Bold : QFont::Normal);
        p->setFont(f);
        p->setPen(c.mainText);
        const QRectF tr(r.left() + 32, r.top(), r.width() - 48 - cw, r.height());
        p->drawText(tr, Qt::AlignVCenter, QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, int(tr.width())));
        p->restore();
    }
};

} // namespace

// The rail's entries, painted on demand by the list view.
class LoadTesterRailModel : public QAbstractListModel {
public:
    explicit LoadTesterRailModel(std::shared_ptr<LoadTesterScreenState> state, QObject *parent)
        : QAbstractListModel(parent), m_state(std::move(state)) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_state->_projects.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        const ProjectPtr p = m_state->_projects.value(index.row());
        if (!p) return {};
        if (role == Qt::DisplayRole) return ltAppName(p, index.row());
        if (role == Qt::UserRole) return QString::number(ltStepCount(p));
        if (role == Qt::UserRole + 1) return index.row() == m_state->_selected;
        return {};
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    std::shared_ptr<LoadTesterScreenState> m_state;
};

// ---- number row

LoadTesterNumRow::LoadTesterNumRow(const QString &name, const QString &label, TextBuffer &buffer, int min, int max,
                                   std::function<void(int)> changed, QWidget *parent)
    : QWidget(parent), m_min(min), m_max(max), m_changed(std::move(changed)), m_buffer(buffer) {
    setObjectName(name + QStringLiteral("Row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *l = Kit::label(label, AppTheme::colors().mainText, 12, QFont::Normal, this);
    l->setFixedWidth(200);
    row->addWidget(l);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(name + QStringLiteral("Slider"));
    m_slider->setRange(min * LoadTesterSettings::kSliderScale, max * LoadTesterSettings::kSliderScale);
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        apply(LoadTesterSettings::sliderNumber(v / double(LoadTesterSettings::kSliderScale), {m_min, m_max}));
    });
    row->addWidget(m_slider, 1);
    m_field = new QLineEdit(this);
    m_field->setObjectName(name + QStringLiteral("Field"));
    m_field->setFixedWidth(72);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_field));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    bindLoadTestText(m_field, m_buffer);
    connect(m_field, &QLineEdit::editingFinished, this, &LoadTesterNumRow::confirm);
    row->addWidget(m_field);
}

void LoadTesterNumRow::confirm() { apply(LoadTesterSettings::confirmedNumber(m_field->text(), m_value, {m_min, m_max})); }

void LoadTesterNumRow::apply(int n) {
    const int c = std::clamp(n, m_min, m_max);
    if (m_buffer.text() != QString::number(c)) m_buffer.setText(QString::number(c));
    m_value = c;
    if (m_changed) m_changed(c);
}

void LoadTesterNumRow::show(int value, bool running) {
    m_value = value;
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(std::clamp(value, m_min, m_max) * LoadTesterSettings::kSliderScale);
    }
    m_slider->setEnabled(!running);
    m_field->setEnabled(!running);
}

// ---- screen

LoadTesterScreen::LoadTesterScreen(LoadTesterScreenOptions options, QWidget *parent)
    : QWidget(parent), m_state(options.state ? options.state : LoadTesterScreenState::create()),
      m_dialogs(options.dialogs ? std::move(options.dialogs) : makeLoadTesterDialogs()),
      m_clock(options.clock ? options.clock : [] { return QDateTime::currentDateTime(); }), m_onBack(std::move(options.onBack)) {
    setObjectName(QStringLiteral("loadTesterScreen"));
    build();
    connect(m_state.get(), &LoadTesterScreenState::changed, this, &LoadTesterScreen::redraw);
    connect(m_state.get(), &LoadTesterScreenState::saved, this, [this](const QString &text) { FloatingMessage::show(this, text); });
    if (options.load) {
        (void)m_state->_load();
        (void)m_state->_loadSettings();
    }
    redraw();
}

LoadTesterScreen::~LoadTesterScreen() {
    disconnect(m_state.get(), nullptr, this, nullptr);
    m_state->screenGone();
}

void LoadTesterScreen::build() {
    const auto &c = AppTheme::colors();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("loadTesterLoading"));
    auto *ll = new QVBoxLayout(m_loading);
    ll->addStretch();
    ll->addWidget(new BusySpinner(28, LoadTesterColors::kAccent, m_loading), 0, Qt::AlignCenter);
    ll->addStretch();
    root->addWidget(m_loading, 1);

    // App bar.
    m_appBar = new QFrame(this);
    m_appBar->setObjectName(QStringLiteral("loadTesterAppBar"));
    m_appBar->setStyleSheet(QStringLiteral("QFrame#loadTesterAppBar { background: %1; }").arg(AppTheme::css(c.topBarBackground)));
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 6, 8, 6);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.topBarIcon, QString(), 20, m_appBar);
    back->setObjectName(QStringLiteral("loadTesterBack"));
    connect(back, &QPushButton::clicked, this, [this] { goBack(); });
    bar->addWidget(back);
    bar->addStretch();
    auto *title = Kit::label(QStringLiteral("Load Tester"), c.primary, 16, QFont::Bold, m_appBar);
    bar->addWidget(title);
    bar->addStretch();
    const auto barButton = [&](const char *icon, const char *tip, const char *name, auto run) {
        auto *b = Kit::iconButton(QString::fromLatin1(icon), c.topBarIcon, ltsS(tip), 20, m_appBar);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, run);
        bar->addWidget(b);
    };
    barButton("download", "loadtest_import_from_postman", "loadTesterImport", [this] { m_dialogs->_showImport(this, m_state); });
    barButton("share", "loadtest_export_tooltip", "loadTesterExport", [this] { m_dialogs->_showExport(this, m_state); });
    barButton("save", "loadtest_save_all", "loadTesterSave", [this] { (void)saveUnsavedChanges(); });
    bar->addSpacing(4);
    root->addWidget(m_appBar);

    m_body = new QWidget(this);
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    root->addWidget(m_body, 1);

    // Narrow chip bar.
    auto chipScroll = Kit::scrollPage(m_body, QStringLiteral("loadTesterChipBar"), Qt::Horizontal);
    m_chipBar = chipScroll.area;
    m_chipBar->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.surfaceContainerLow)));
    m_chipBar->setFixedHeight(48);
    m_chips = new QHBoxLayout(chipScroll.page);
    m_chips->setContentsMargins(8, 6, 8, 6);
    m_chips->setSpacing(6);
    m_bodyLayout->addWidget(m_chipBar);

    // Rail.
    m_rail = new QFrame(m_body);
    m_rail->setObjectName(QStringLiteral("loadTesterRail"));
    m_rail->setFixedWidth(210);
    m_rail->setStyleSheet(QStringLiteral("QFrame#loadTesterRail { background: %1; }").arg(AppTheme::css(c.surfaceContainerLow)));
    auto *rail = new QVBoxLayout(m_rail);
    rail->setContentsMargins(0, 10, 0, 10);
    rail->setSpacing(6);
    auto *rh = new QHBoxLayout;
    rh->setContentsMargins(14, 0, 14, 0);
    rh->addWidget(Kit::caption(QStringLiteral("APPS"), c.secondaryText, 11, QFont::Bold, 1.2, m_rail));
    rh->addStretch();
    m_railCount = Kit::label(QString(), c.secondaryText, 11, QFont::Bold, m_rail);
    m_railCount->setObjectName(QStringLiteral("railCount"));
    rh->addWidget(m_railCount);
    rail->addLayout(rh);
    m_railList = new QListView(m_rail);
    m_railList->setObjectName(QStringLiteral("railList"));
    m_railList->setFrameShape(QFrame::NoFrame);
    m_railList->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_railList->setUniformItemSizes(true);
    m_railModel = new LoadTesterRailModel(m_state, m_railList);
    m_railList->setModel(m_railModel);
    m_railList->setItemDelegate(new LtRailDelegate(m_railList));
    connect(m_railList, &QListView::clicked, this, [this](const QModelIndex &i) {
        m_state->_selected = i.row();
        m_state->requestRedraw();
    });
    rail->addWidget(m_railList, 1);
    auto *newApp = Kit::outlinedButton(LoadTesterColors::kAccent, QStringLiteral("add"), ltsS("loadtest_new_app"), m_rail);
    newApp->setObjectName(QStringLiteral("railNewApp"));
    connect(newApp, &QPushButton::clicked, this, [this] { m_state->_addProject(); });
    auto *nb = new QHBoxLayout;
    nb->setContentsMargins(10, 0, 10, 0);
    nb->addWidget(newApp);
    rail->addLayout(nb);
    m_bodyLayout->addWidget(m_rail);
    m_railDivider = Kit::divider(m_body, c.divider, Qt::Vertical);
    m_bodyLayout->addWidget(m_railDivider);

    // Main page.
    auto page = Kit::scrollPage(m_body, QStringLiteral("loadTesterContent"));
    page.area->setWidgetResizable(true);
    auto *col = new QVBoxLayout(page.page);
    col->setContentsMargins(20, 14, 20, 24);
    col->setSpacing(12);
    m_bodyLayout->addWidget(page.area, 1);
    QWidget *pg = page.page;

    // 1. Header.
    auto *header = new QHBoxLayout;
    m_name = new QLineEdit(pg);
    m_name->setObjectName(QStringLiteral("appName"));
    m_name->setPlaceholderText(ltsS("loadtest_app_name"));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; font-size: 22px; font-weight: 700; }")
                              .arg(AppTheme::css(c.mainText)));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (const auto p = m_state->selectedProject()) p->name.setText(t);
        refreshRail();
    });
    header->addWidget(m_name, 1);
    m_deleteApp = Kit::iconButton(QStringLiteral("delete"), c.error, ltsS("loadtest_delete_app"), 20, pg);
    m_deleteApp->setObjectName(QStringLiteral("deleteApp"));
    connect(m_deleteApp, &QPushButton::clicked, this, [this] {
        if (!m_state->_running) m_state->_deleteProject(m_state->_selected);
    });
    header->addWidget(m_deleteApp);
    col->addLayout(header);

    // 2. Hint.
    auto *hint = ltBox(AppTheme::withOpacity(LoadTesterColors::kAccent, 0.08), AppTheme::withOpacity(LoadTesterColors::kAccent, 0.25), pg, QStringLiteral("flowHint"));
    auto *hr = new QHBoxLayout(hint);
    hr->setContentsMargins(12, 10, 12, 10);
    hr->addWidget(Kit::iconLabel(QStringLiteral("lightbulb"), LoadTesterColors::kAccent, 18, hint), 0, Qt::AlignTop);
    hr->addWidget(Kit::paragraph(ltsS("loadtest_flow_hint"), c.mainText, 12, QFont::Normal, hint), 1);
    col->addWidget(hint);

    // 3. Variables.
    auto *vars = ltBox(c.surface, c.outlineVariant, pg, QStringLiteral("varsBox"));
    auto *vc = new QVBoxLayout(vars);
    vc->setContentsMargins(12, 8, 12, 10);
    auto *varsHead = new QPushButton(vars);
    varsHead->setObjectName(QStringLiteral("varsToggle"));
    varsHead->setFlat(true);
    varsHead->setCursor(Qt::PointingHandCursor);
    varsHead->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto *vh = new QHBoxLayout(varsHead);
    vh->setContentsMargins(0, 0, 0, 0);
    vh->setSpacing(8);
    vh->addWidget(_stepNum(QStringLiteral("1"), varsHead));
    vh->addWidget(Kit::label(ltsS("loadtest_variables"), c.mainText, 14, QFont::Bold, varsHead));
    vh->addWidget(Kit::styled(new ElidedLabel(ltsS("loadtest_variables_hint"), varsHead), c.secondaryText, 11), 1);
    m_varsChevron = Kit::iconLabel(QStringLiteral("expand_more"), c.secondaryText, 18, varsHead);
    vh->addWidget(m_varsChevron);
    varsHead->setMinimumHeight(28);
    connect(varsHead, &QPushButton::clicked, this, [this] {
        if (const auto p = m_state->selectedProject()) p->varsExpanded = !p->varsExpanded;
        m_state->requestRedraw();
    });
    vc->addWidget(varsHead);
    m_varsBody = new QWidget(vars);
    auto *vb = new QVBoxLayout(m_varsBody);
    vb->setContentsMargins(0, 6, 0, 0);
    m_vars = new QPlainTextEdit(m_varsBody);
    m_vars->setObjectName(QStringLiteral("appVars"));
    m_vars->setFont(AppTheme::monospaceFont(9));
    m_vars->setPlaceholderText(QStringLiteral("base_url = https://staging.example.com\nemail = tester@example.com"));
    m_vars->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; border-radius: 6px; padding: 4px; }")
                              .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText)));
    const int line = QFontMetrics(m_vars->font()).lineSpacing();
    m_vars->setMinimumHeight(line * 3 + 14);
    m_vars->setMaximumHeight(line * 8 + 14);
    connect(m_vars, &QPlainTextEdit::textChanged, this, [this] {
        if (const auto p = m_state->selectedProject(); p && p.get() == m_boundProject) p->vars.setText(m_vars->toPlainText());
    });
    vb->addWidget(m_vars);
    vc->addWidget(m_varsBody);
    col->addWidget(vars);

    // 4 - 6. The scenario.
    col->addWidget(_sectionHeader(QStringLiteral("2"), ltsS("loadtest_request_ordered"), pg));
    m_groups = new LoadTesterGroupList(m_state, pg);
    col->addWidget(m_groups);
    m_addFeature = Kit::outlinedButton(LoadTesterColors::kAccent, QStringLiteral("create_new_folder"), ltsS("loadtest_add_feature"), pg);
    m_addFeature->setObjectName(QStringLiteral("addFeature"));
    connect(m_addFeature, &QPushButton::clicked, this, [this] {
        if (!m_state->_running) m_state->_addGroup();
    });
    col->addWidget(m_addFeature, 0, Qt::AlignLeft);

    // 7 - 10. Load & run.
    col->addWidget(_sectionHeader(QStringLiteral("3"), ltsS("loadtest_load_and_run"), pg));
    col->addWidget(Kit::paragraph(ltsS("loadtest_load_hint"), c.secondaryText, 11, QFont::Normal, pg));
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(8);
    modeRow->addWidget(Kit::label(QStringLiteral("Run mode"), c.mainText, 12, QFont::Normal, pg));
    const auto modeChip = [&](const QString &mode, const QString &label, const QString &icon) {
        auto *b = new QPushButton(label, pg);
        b->setObjectName(QStringLiteral("modeChip_") + mode);
        b->setProperty("modeIcon", icon);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, mode] {
            if (m_state->_running) return;
            m_state->_mode = mode;
            m_state->requestRedraw();
        });
        modeRow->addWidget(b);
        return b;
    };
    m_modeCount = modeChip(QStringLiteral("count"), QStringLiteral("Fixed iterations"), QStringLiteral("repeat"));
    m_modeDuration = modeChip(QStringLiteral("duration"), QStringLiteral("Duration"), QStringLiteral("timer"));
    modeRow->addStretch();
    col->addLayout(modeRow);
    const auto setting = [this](int LoadTesterScreenState::*field) {
        return [this, field](int v) {
            m_state.get()->*field = v;
            m_state->requestRedraw();
        };
    };
    using namespace LoadTesterSettings;
    m_iterRow = new LoadTesterNumRow(QStringLiteral("iterations"), QStringLiteral("Iterations (total runs)"), m_state->_iterCtrl,
                                     kIterations.min, kIterations.max, setting(&LoadTesterScreenState::_iterations), pg);
    m_durRow = new LoadTesterNumRow(QStringLiteral("duration"), QStringLiteral("Duration (seconds)"), m_state->_durCtrl, kDuration.min,
                                    kDuration.max, setting(&LoadTesterScreenState::_duration), pg);
    m_concRow = new LoadTesterNumRow(QStringLiteral("concurrency"), QStringLiteral("Concurrent users (VUs)"), m_state->_concCtrl,
                                     kConcurrency.min, kConcurrency.max, setting(&LoadTesterScreenState::_concurrency), pg);
    m_rampRow = new LoadTesterNumRow(QStringLiteral("rampUp"), QStringLiteral("Ramp-up (seconds, 0 = instant)"), m_state->_rampCtrl,
                                     kRampUp.min, kRampUp.max, setting(&LoadTesterScreenState::_rampUp), pg);
    for (auto *r : {m_iterRow, m_durRow, m_concRow, m_rampRow}) col->addWidget(r);
    m_warning = ltBox(AppTheme::withOpacity(LoadTesterChartColors::kAmber, 0.12), AppTheme::withOpacity(LoadTesterChartColors::kAmber, 0.40),
                      pg, QStringLiteral("loadWarning"));
    auto *wr = new QHBoxLayout(m_warning);
    wr->setContentsMargins(12, 8, 12, 8);
    wr->addWidget(Kit::iconLabel(QStringLiteral("warning"), LoadTesterChartColors::kAmber, 18, m_warning), 0, Qt::AlignTop);
    m_warningText = Kit::paragraph(QString(), c.mainText, 12, QFont::Normal, m_warning);
    m_warningText->setObjectName(QStringLiteral("loadWarningText"));
    wr->addWidget(m_warningText, 1);
    col->addWidget(m_warning);

    // 11. Run box.
    auto *runBox = ltBox(c.surfaceContainerHigh, c.outlineVariant, pg, QStringLiteral("runBox"));
    auto *rc = new QVBoxLayout(runBox);
    rc->setContentsMargins(12, 10, 12, 12);
    rc->setSpacing(10);
    auto *scopeRow = new QHBoxLayout;
    scopeRow->addWidget(Kit::iconLabel(QStringLiteral("track_changes"), c.secondaryText, 18, runBox));
    scopeRow->addWidget(Kit::label(ltsS("loadtest_scope"), c.mainText, 12, QFont::Medium, runBox));
    m_scope = new QComboBox(runBox);
    m_scope->setObjectName(QStringLiteral("scopeChoice"));
    connect(m_scope, &QComboBox::activated, this, [this](int i) {
        const QString v = m_scope->itemData(i).toString();
        m_state->_scope = v.isEmpty() ? QStringLiteral("app") : v;
        m_state->requestRedraw();
    });
    scopeRow->addWidget(m_scope, 1);
    rc->addLayout(scopeRow);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_run = new QPushButton(runBox);
    m_run->setObjectName(QStringLiteral("runButton"));
    m_run->setFixedHeight(38);
    auto *runInner = new QHBoxLayout(m_run);
    runInner->setContentsMargins(14, 0, 0, 0);
    m_runSpinner = new BusySpinner(16, Qt::white, m_run);
    runInner->addWidget(m_runSpinner);
    runInner->addStretch();
    connect(m_run, &QPushButton::clicked, this, [this] { m_state->_runScoped(); });
    buttons->addWidget(m_run, 1);
    m_stop = Kit::filledButton(c.error, QStringLiteral("stop"), QStringLiteral("Stop"), runBox);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setFixedHeight(38);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_state->stop(); });
    buttons->addWidget(m_stop);
    rc->addLayout(buttons);
    col->addWidget(runBox);

    // 12. Live progress.
    m_live = ltBox(c.surface, AppTheme::withOpacity(LoadTesterColors::kAccent, 0.4), pg, QStringLiteral("liveProgress"));
    auto *lc = new QVBoxLayout(m_live);
    lc->setContentsMargins(12, 10, 12, 10);
    lc->setSpacing(8);
    auto *lt = new QHBoxLayout;
    m_liveLabel = Kit::styled(new ElidedLabel(QString(), m_live), c.mainText, 12, QFont::DemiBold);
    m_liveLabel->setObjectName(QStringLiteral("liveLabel"));
    lt->addWidget(m_liveLabel, 1);
    m_liveProgressText = Kit::label(QString(), c.mainText, 12, QFont::Bold, m_live);
    m_liveProgressText->setObjectName(QStringLiteral("liveProgressText"));
    m_liveProgressText->setFont(AppTheme::monospaceFont(10));
    lt->addWidget(m_liveProgressText);
    lc->addLayout(lt);
    m_liveBar = new QProgressBar(m_live);
    m_liveBar->setObjectName(QStringLiteral("liveBar"));
    m_liveBar->setRange(0, 1000);
    m_liveBar->setTextVisible(false);
    m_liveBar->setFixedHeight(6);
    m_liveBar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                            "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                 .arg(AppTheme::css(c.surfaceContainerHighest), AppTheme::css(LoadTesterColors::kAccent)));
    lc->addWidget(m_liveBar);
    auto *statsHost = new QWidget(m_live);
    auto *stats = new FlowLayout(statsHost, 16);
    stats->setContentsMargins(0, 0, 0, 0);
    for (const char *name : {"Completed", "Elapsed", "Throughput", "Active VUs"}) {
        auto *l = new QLabel(statsHost);
        l->setObjectName(QStringLiteral("liveStat_") + QString::fromLatin1(name));
        l->setProperty("statLabel", QString::fromLatin1(name));
        l->setTextFormat(Qt::RichText);
        stats->addWidget(l);
        m_liveStats << l;
    }
    lc->addWidget(statsHost);
    col->addWidget(m_live);

    // 13. Error.
    m_errorBox = ltBox(AppTheme::withOpacity(c.error, 0.10), AppTheme::withOpacity(c.error, 0.35), pg, QStringLiteral("errorBox"));
    auto *er = new QHBoxLayout(m_errorBox);
    er->setContentsMargins(12, 8, 12, 8);
    m_errorText = Kit::paragraph(QString(), c.error, 12, QFont::Normal, m_errorBox);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    er->addWidget(m_errorText, 1);
    col->addWidget(m_errorBox);

    // 14. Report.
    m_reportHost = new QVBoxLayout;
    m_reportHost->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_reportHost);
    col->addStretch();
    placeLayout();
}

void LoadTesterScreen::placeLayout() {
    m_wide = width() >= kWideFrom;
    m_bodyLayout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_rail->setVisible(m_wide);
    m_railDivider->setVisible(m_wide);
    m_chipBar->setVisible(!m_wide);
}

void LoadTesterScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((width() >= kWideFrom) != m_wide) placeLayout();
}

void LoadTesterScreen::keyPressEvent(QKeyEvent *event) {
    // The page stack's Back: refused here while a run goes, so it never reaches the stack.
    if (event->matches(QKeySequence::Back) && m_state->_running) {
        goBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LoadTesterScreen::goBack() {
    if (m_state->_running) {
        FloatingMessage::show(this, QStringLiteral("Load test running — press Stop before leaving"), 1600);
        return false;
    }
    if (m_onBack) m_onBack();
    else emit backRequested();
    return true;
}

void LoadTesterScreen::redraw() {
    const bool loading = m_state->_projects.isEmpty();
    m_loading->setVisible(loading);
    m_appBar->setVisible(!loading);
    m_body->setVisible(!loading);
    if (loading) return;
    if (!m_baseline) {
        m_baseline = true;
        m_saved = snapshot();
    }
    refreshRail();
    refreshHeader();
    m_groups->refresh();
    m_addFeature->setEnabled(!m_state->_running);
    refreshSettings();
    refreshRunBox();
    refreshLive();
    refreshTail();
}

void LoadTesterScreen::refreshRail() {
    QString key = QString::number(m_state->_selected);
    for (int i = 0; i < m_state->_projects.size(); ++i) {
        const auto &p = m_state->_projects[i];
        key += QLatin1Char('\x1f') + ltAppName(p, i) + QLatin1Char('\x1e') + QString::number(ltStepCount(p));
    }
    if (key == m_railKey) return;
    m_railKey = key;
    m_railCount->setText(QString::number(m_state->_projects.size()));
    m_railModel->reset();
    Kit::clearLayout(m_chips);
    const auto &c = AppTheme::colors();
    for (int i = 0; i < m_state->_projects.size(); ++i) {
        const bool sel = i == m_state->_selected;
        auto *chip = new QPushButton(ltAppName(m_state->_projects[i], i), m_chipBar->findChild<QWidget *>(QStringLiteral("loadTesterChipBarPage")));
        chip->setObjectName(QStringLiteral("appChip"));
        chip->setCheckable(true);
        chip->setChecked(sel);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 4px 12px; }")
                                .arg(AppTheme::css(sel ? AppTheme::withOpacity(LoadTesterColors::kAccent, 0.15) : c.surface), AppTheme::css(sel ? LoadTesterColors::kAccent : c.mainText),
                                     AppTheme::css(sel ? LoadTesterColors::kAccent : c.outlineVariant)));
        connect(chip, &QPushButton::clicked, this, [this, i] {
            m_state->_selected = i;
            m_state->requestRedraw();
        });
        m_chips->addWidget(chip);
    }
    auto *add = Kit::pill(LoadTesterColors::kAccent, QStringLiteral("add"), QStringLiteral("App"), 0.10, 0.35, m_chips->parentWidget());
    add->setObjectName(QStringLiteral("appChipAdd"));
    connect(add, &QPushButton::clicked, this, [this] { m_state->_addProject(); });
    m_chips->addWidget(add);
    m_chips->addStretch();
}

void LoadTesterScreen::refreshHeader() {
    const ProjectPtr p = m_state->selectedProject();
    if (p.get() != m_boundProject) {
        m_boundProject = nullptr; // no write-back while the texts are swapped
        m_name->setText(p->name.text());
        m_vars->setPlainText(p->vars.text());
        m_boundProject = p.get();
    } else if (m_name->text() != p->name.text()) {
        m_name->setText(p->name.text());
    }
    m_deleteApp->setVisible(m_state->_projects.size() >= 2);
    m_deleteApp->setEnabled(!m_state->_running);
    m_varsBody->setVisible(p->varsExpanded);
    Kit::setIcon(m_varsChevron, p->varsExpanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                 AppTheme::colors().secondaryText, 18);
}

void LoadTesterScreen::refreshSettings() {
    const auto &c = AppTheme::colors();
    const bool running = m_state->_running;
    const bool duration = m_state->_mode == QLatin1String("duration");
    for (auto [chip, on] : {std::pair{m_modeCount, !duration}, std::pair{m_modeDuration, duration}}) {
        const QColor fg = on ? LoadTesterColors::kAccent : c.secondaryText;
        Kit::setButtonIcon(chip, chip->property("modeIcon").toString(), fg, 16);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 4px 12px; "
                                           "font-weight: %4; }")
                                .arg(AppTheme::css(on ? AppTheme::withOpacity(LoadTesterColors::kAccent, 0.15) : Qt::transparent), AppTheme::css(fg),
                                     AppTheme::css(on ? LoadTesterColors::kAccent : c.outlineVariant), on ? QStringLiteral("700") : QStringLiteral("400")));
        chip->setEnabled(!running);
    }
    m_iterRow->setVisible(!duration);
    m_durRow->setVisible(duration);
    m_iterRow->show(m_state->_iterations, running);
    m_durRow->show(m_state->_duration, running);
    m_concRow->show(m_state->_concurrency, running);
    m_rampRow->show(m_state->_rampUp, running);
    const auto warning = LoadTesterSettings::loadWarning(m_state->_mode, m_state->_concurrency, m_state->_iterations, m_state->_duration);
    m_warning->setVisible(warning.has_value());
    if (warning) m_warningText->setText(*warning);
}

QString LoadTesterScreen::runButtonText() const {
    if (m_state->_running) return ltsS("loadtest_running") + QStringLiteral("... (%1)").arg(m_state->_done);
    return ltsS("loadtest_run") + QStringLiteral(" — ") + LoadTesterSettings::scopeLabel(*m_state);
}

void LoadTesterScreen::refreshRunBox() {
    const auto &c = AppTheme::colors();
    const bool running = m_state->_running;
    const auto options = LoadTesterSettings::scopeOptions(*m_state);
    const QString current = m_state->_safeScope();
    {
        const QSignalBlocker block(m_scope);
        m_scope->clear();
        for (const auto &o : options) m_scope->addItem(o.label, o.value);
        m_scope->setCurrentIndex(std::max(0, m_scope->findData(current)));
    }
    m_scope->setEnabled(!running);
    const QString text = runButtonText();
    m_run->setText(QFontMetrics(m_run->font()).elidedText(text, Qt::ElideRight, std::max(80, m_run->width() - 60)));
    m_run->setToolTip(text);
    m_run->setEnabled(!running && !m_state->_windingDown);
    m_runSpinner->setVisible(running);
    if (running) m_run->setIcon(QIcon());
    else Kit::setButtonIcon(m_run, QStringLiteral("play_arrow"), Qt::white, 18);
    m_run->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; font-weight: 700; padding: 0 14px; }"
                                        "QPushButton:disabled { background: %2; color: white; }")
                             .arg(AppTheme::css(LoadTesterColors::kAccent), AppTheme::css(c.outline)));
    m_stop->setVisible(running);
}

void LoadTesterScreen::refreshLive() {
    m_live->setVisible(m_state->_running);
    if (!m_state->_running) return;
    const auto &c = AppTheme::colors();
    const auto f = LoadTesterSettings::liveFigures(*m_state, m_clock());
    static_cast<ElidedLabel *>(m_liveLabel)->setFullText(m_state->_runLabel);
    m_liveProgressText->setText(f.progressText);
    m_liveBar->setValue(int(std::lround(f.progress * 1000)));
    const QStringList values{f.completed, f.elapsed, f.rate, f.activeUsers};
    for (int i = 0; i < m_liveStats.size(); ++i)
        m_liveStats[i]->setText(QStringLiteral("<span style='color:%1; font-size:11px'>%2</span> <span style='color:%3; font-family:\"%4\"; font-weight:700'>%5</span>")
                                    .arg(AppTheme::css(c.secondaryText), m_liveStats[i]->property("statLabel").toString(), AppTheme::css(c.mainText),
                                         AppTheme::robotoMonoFamily(), values[i].toHtmlEscaped()));
}

void LoadTesterScreen::refreshTail() {
    m_errorBox->setVisible(m_state->_error.has_value());
    if (m_state->_error) m_errorText->setText(*m_state->_error);
    const auto report = m_state->_running ? nullptr : m_state->_report;
    if (report.get() == m_shownReport) return;
    m_shownReport = report.get();
    Kit::clearLayout(m_reportHost);
    if (!report) return;
    std::weak_ptr<const RunReport> weak = report;
    m_reportHost->addWidget(new LoadTesterReportPanel(report, [this, weak] {
        if (const auto r = weak.lock()) m_dialogs->_showReportExport(this, m_state, r);
    }));
}

QString LoadTesterScreen::snapshot() const {
    Json all = Json::array();
    for (const auto &p : m_state->_projects) all.push_back(p->toJson());
    return QString::fromStdString(all.dump());
}

bool LoadTesterScreen::hasUnsavedChanges() const { return m_baseline && snapshot() != m_saved; }

QString LoadTesterScreen::unsavedSummary() const {
    return QStringLiteral("Load Tester: %1 app").arg(m_state->_projects.size());
}

QFuture<bool> LoadTesterScreen::saveUnsavedChanges() {
    const QString written = snapshot();
    QPointer<LoadTesterScreen> self(this);
    auto state = m_state;
    m_state->_error.reset();
    return m_state->_save().then(this, [self, state, written] {
        if (!self) return false;
        if (state->_error) return false;
        self->m_saved = written;
        return !self->hasUnsavedChanges();
    });
}

void LoadTesterScreen::discardUnsavedChanges() { m_saved = snapshot(); }

WF_TOOL_SCREEN(load_test, [](const ToolScreenContext &ctx) -> QWidget * {
    LoadTesterScreenOptions o;
    if (ctx.host == ToolScreenContext::Host::desktopTab) o.onBack = ctx.showHome;
    return new LoadTesterScreen(std::move(o));
});
