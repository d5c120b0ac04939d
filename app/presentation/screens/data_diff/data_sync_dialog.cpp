#include "presentation/screens/data_diff/data_sync_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/compare/script_runner.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/sql/script_cutter.h"
#include "presentation/screens/data_diff/data_diff_model.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"

using AppTheme::css;
using AppTheme::withOpacity;
namespace ddm = DataDiffModel;

namespace {
constexpr int kDialogWidth = 900;
constexpr int kDialogHeight = 700;
constexpr int kLogTextWidth = 780;

// The statement on at most two lines, each cut with an ellipsis to the log's width.
QString twoLines(const QString &statement, const QFont &font) {
    const QFontMetrics metrics(font);
    QStringList lines = statement.split(QLatin1Char('\n'));
    const bool more = lines.size() > 2;
    lines = lines.mid(0, 2);
    for (QString &l : lines) l = metrics.elidedText(l, Qt::ElideRight, kLogTextWidth);
    if (more && !lines.last().endsWith(QStringLiteral("…"))) lines.last() += QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// --- switch pill ---

_SyncToggle::_SyncToggle(QString label, QColor color, QWidget *parent)
    : QAbstractButton(parent), m_color(std::move(color)), m_anim(new QVariantAnimation(this)) {
    setText(label);
    setFont(Kit::bodyFont(Kit::pt(9), QFont::Normal));
    m_anim->setDuration(150);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_mix = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the handler redraws the dialog, which hands this pill a new one.
        const std::function<void(bool)> changed = m_onChanged;
        if (changed) changed(!m_value);
    });
}

void _SyncToggle::setValue(bool on) {
    if (m_value == on) return;
    m_value = on;
    QFont f = font();
    f.setWeight(on ? QFont::Bold : QFont::Normal);
    setFont(f);
    m_anim->stop();
    if (!isVisible()) {
        m_mix = on ? 1.0 : 0.0;
        update();
        return;
    }
    m_anim->setStartValue(m_mix);
    m_anim->setEndValue(on ? 1.0 : 0.0);
    m_anim->start();
}

void _SyncToggle::setOnChanged(std::function<void(bool)> onChanged) {
    m_onChanged = std::move(onChanged);
    setCursor(m_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize _SyncToggle::sizeHint() const {
    QFont f = font();
    f.setWeight(QFont::Bold);
    return QSize(QFontMetrics(f).horizontalAdvance(text()) + 44, 32);
}

void _SyncToggle::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    auto mix = [this](const QColor &a, const QColor &b) { return mixColors(a, b, m_mix); };
    const QColor clear(0, 0, 0, 0);
    p.setPen(QPen(mix(clear, m_color), 1.5));
    p.setBrush(mix(clear, withOpacity(m_color, 0.15)));
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor ink = mix(c.onSurfaceVariant, m_color);
    // The check-box mark.
    const QRectF box(12, height() / 2.0 - 7, 14, 14);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(m_value ? QBrush(m_color) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(box, 3, 3);
    if (m_value) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({box.topLeft() + QPointF(3, 7.5), box.topLeft() + QPointF(6, 10.5), box.topLeft() + QPointF(11, 4)}));
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect().adjusted(32, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- dialog ---

QLabel *_DataSyncDialog::_syncBadge(const QString &text, const QColor &color, QWidget *parent) {
    Kit::BadgeLook look;
    look.tint = 0.15;
    look.border = withOpacity(color, 0.4);
    look.radius = 10;
    look.padX = 8;
    look.padY = 2;
    auto *b = Kit::badge(text, color, Kit::pt(10), 700, look, parent);
    b->setObjectName(QStringLiteral("syncBadge"));
    return b;
}

_DataSyncDialog::_DataSyncDialog(QWidget *host, QString initialScript, TableDataDiffResult result, ConnectionProfile profile,
                                 QString database, QString pkColumn, QString engine, SessionPool *pool)
    : CardDialog(host, kDialogWidth, QStringLiteral("dataSyncDialog")), m_result(std::move(result)), m_profile(std::move(profile)),
      m_database(std::move(database)), m_pkColumn(std::move(pkColumn)), m_engine(std::move(engine)),
      m_pool(pool ? pool : &SessionPool::instance()), _script(std::move(initialScript)) {
    const auto &c = AppTheme::colors();
    setDismissible(false);
    setEnterConfirms(false);
    setSteadyHeight(kDialogHeight);

    QHBoxLayout *title = setTitle(QStringLiteral("sync"), tr_("datadiff_sync_data_target"), ddm::kAccent);
    m_badges = new QHBoxLayout;
    m_badges->setSpacing(6);
    title->addLayout(m_badges);
    m_close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("btn_close"), 20);
    m_close->setObjectName(QStringLiteral("dataSyncClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    title->addWidget(m_close);

    auto *subtitle = Kit::label(m_result.tableName + QStringLiteral(" → ") + m_database + QStringLiteral(" (") + m_engine + QLatin1Char(')'),
                                c.onSurfaceVariant, Kit::pt(9), 400);
    subtitle->setObjectName(QStringLiteral("dataSyncTarget"));
    content()->addWidget(subtitle);

    auto *switches = new QHBoxLayout;
    switches->setSpacing(8);
    const QString labels[] = {QStringLiteral("INSERT (%1)").arg(m_result.onlyInSourceCount),
                              QStringLiteral("UPDATE (%1)").arg(m_result.differentCount),
                              QStringLiteral("DELETE (%1)").arg(m_result.onlyInTargetCount)};
    const QColor colors[] = {ddm::kGreen, ddm::kAmber, ddm::kRed};
    for (int i = 0; i < 3; ++i) {
        m_toggles[i] = new _SyncToggle(labels[i], colors[i]);
        m_toggles[i]->setObjectName(QStringLiteral("syncToggle"));
        switches->addWidget(m_toggles[i]);
    }
    if (m_result.truncated) m_toggles[2]->setToolTip(tr_("datadiff_delete_partial_tooltip"));
    switches->addStretch();
    m_count = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(9), 600);
    m_count->setObjectName(QStringLiteral("statementCount"));
    switches->addWidget(m_count);
    content()->addLayout(switches);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("dataSyncTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab:selected { color: %1; border-bottom: 2px solid %1; }").arg(css(ddm::kAccent)));
    QVBoxLayout *scriptColumn = nullptr;
    QScrollArea *scriptScroll = PanelParts::scrollColumn(QStringLiteral("syncScript"), &scriptColumn, QMargins(8, 8, 8, 8), 0);
    m_scriptView = new QLabel(scriptScroll->widget());
    m_scriptView->setObjectName(QStringLiteral("syncScriptText"));
    m_scriptView->setFont(AppTheme::monospaceFont(8.5));
    m_scriptView->setTextFormat(Qt::PlainText);
    m_scriptView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_scriptView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Kit::setTextColor(m_scriptView, c.onSurface);
    scriptColumn->addWidget(m_scriptView);
    scriptColumn->addStretch();
    m_tabs->addTab(scriptScroll, QStringLiteral("Script"));
    QScrollArea *logScroll = PanelParts::scrollColumn(QStringLiteral("syncLog"), &m_log, QMargins(0, 8, 8, 0), 6);
    logScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabs->addTab(logScroll, QString());
    content()->addWidget(m_tabs, 1);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("dataSyncProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; } QProgressBar::chunk { background: %2; }")
                                  .arg(css(withOpacity(ddm::kAccent, 0.15)), css(ddm::kAccent)));
    m_summary = Kit::label(QString(), ddm::kGreen, Kit::pt(9.5), 600);
    m_summary->setObjectName(QStringLiteral("dataSyncSummary"));
    m_summary->setWordWrap(true);
    auto *left = new QVBoxLayout;
    left->addWidget(m_progress);
    left->addWidget(m_summary);
    actions()->insertLayout(0, left, 1);
    m_reset = Kit::outlinedButton(c.onSurfaceVariant, QStringLiteral("restart_alt"), QStringLiteral("Reset"));
    m_reset->setObjectName(QStringLiteral("dataSyncReset"));
    connect(m_reset, &QPushButton::clicked, this, &_DataSyncDialog::reset);
    actions()->addWidget(m_reset);
    m_doneButton = Kit::filledButton(c.primary, QStringLiteral("check"), tr_("datadiff_done"));
    m_doneButton->setObjectName(QStringLiteral("dataSyncDone"));
    connect(m_doneButton, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(m_doneButton);
    m_run = Kit::filledButton(ddm::kAccent, QStringLiteral("sync"), QStringLiteral("Execute Sync"));
    m_run->setObjectName(QStringLiteral("dataSyncRun"));
    connect(m_run, &QPushButton::clicked, this, &_DataSyncDialog::_execute);
    actions()->addWidget(m_run);

    connect(this, &ModalOverlay::closed, this, [this] { m_open = false; });
    refresh();
    open();
}

QRect _DataSyncDialog::panelGeometry(const QRect &area) const {
    const QRect r = CardDialog::panelGeometry(area);
    // The tabs take what the header, the switches and the footer leave.
    const int chrome = 20 + 16 + 14 * 4 + 36 + 44 + 32 + content()->itemAt(0)->sizeHint().height() + 12;
    m_tabs->setFixedHeight(qMax(160, r.height() - chrome));
    return r;
}

QStringList _DataSyncDialog::statements() const { return cutScriptStatements(_script, m_result.targetDialect); }

QString _DataSyncDialog::countText() const { return QString::number(statements().size()) + QStringLiteral(" stmt"); }

void _DataSyncDialog::tapToggle(int which) {
    if (which >= 0 && which < 3 && !m_toggles[which]->inert()) m_toggles[which]->click();
}

void _DataSyncDialog::_regenerateScript() {
    _script = DatabaseDiffService::generateDataSyncScript(m_result, m_engine, m_pkColumn, _includeDeletes, _includeInserts, _includeUpdates,
                                                         m_database);
    refresh();
}

void _DataSyncDialog::_execute() {
    const QStringList list = statements();
    if (_running || _done || list.isEmpty()) return;
    _running = true;
    _done = false;
    _logs.clear();
    _okCount = _failCount = 0;
    m_tabs->setCurrentIndex(1);
    refresh();
    QPointer<_DataSyncDialog> self(this);
    ScriptRunHandlers handlers;
    handlers.semicolonWhenMissing = true;
    handlers.outcome = [self, list](int index, bool ok, const QString &error) {
        if (self && self->m_open) self->record(list.value(index), ok, error);
    };
    handlers.connectFailed = [self, list](const QString &error) {
        if (!self || !self->m_open) return;
        for (const QString &s : list) self->record(s, false, tr_("datadiff_connection_failed") + QStringLiteral(": ") + error);
    };
    QList<int> all;
    for (int i = 0; i < list.size(); ++i) all << i;
    runScriptStatements(*m_pool, m_profile, m_database, list, all, std::move(handlers)).then(this, [this] {
        if (!m_open) return;
        _running = false;
        _done = true;
        refresh();
    });
}

void _DataSyncDialog::record(const QString &statement, bool ok, const QString &error) {
    _logs << ExecLog{statement, ok, ok ? QString() : error};
    ++(ok ? _okCount : _failCount);
    refresh();
}

void _DataSyncDialog::reset() {
    if (_running) return;
    _logs.clear();
    _okCount = _failCount = 0;
    _done = false;
    refresh();
}

QString _DataSyncDialog::summaryText() const {
    if (!_done) return QString();
    if (_failCount > 0)
        return QStringLiteral("⚠️ ") + tr_("datadiff_finished") + QStringLiteral(": ") + QString::number(_okCount) + QLatin1Char(' ') +
               tr_("datadiff_succeeded") + QStringLiteral(", ") + QString::number(_failCount) + QLatin1Char(' ') + tr_("datadiff_failed") +
               QLatin1Char('.');
    return QStringLiteral("✅ ") + tr_("datadiff_sync_success") + QLatin1Char(' ') + QString::number(_okCount) + QLatin1Char(' ') +
           tr_("datadiff_statements_executed");
}

QStringList _DataSyncDialog::badgeTexts() const {
    QStringList out;
    if (_done && _okCount > 0) out << QString::number(_okCount) + QStringLiteral(" OK");
    if (_done && _failCount > 0) out << QString::number(_failCount) + QStringLiteral(" ERR");
    return out;
}

void _DataSyncDialog::refresh() {
    const bool values[] = {_includeInserts, _includeUpdates, _includeDeletes};
    bool *fields[] = {&_includeInserts, &_includeUpdates, &_includeDeletes};
    for (int i = 0; i < 3; ++i) {
        m_toggles[i]->setValue(values[i]);
        // Inert while running; DELETE stays off and inert after a partial comparison.
        const bool live = !_running && !(i == 2 && m_result.truncated);
        m_toggles[i]->setOnChanged(live ? std::function<void(bool)>([this, field = fields[i]](bool on) {
            *field = on;
            _regenerateScript();
        })
                                        : std::function<void(bool)>());
    }
    const QStringList list = statements();
    m_count->setText(QString::number(list.size()) + QStringLiteral(" stmt"));
    m_scriptView->setText(_script);
    m_tabs->setTabText(1, QStringLiteral("Log (%1)").arg(_logs.size()));
    Kit::clearLayout(m_badges, Kit::ClearMode::Now);
    const QStringList badges = badgeTexts();
    for (const QString &b : badges) m_badges->addWidget(_syncBadge(b, b.endsWith(QLatin1String(" OK")) ? ddm::kGreen : ddm::kRed));
    m_close->setEnabled(!_running);
    m_progress->setVisible(_running);
    m_summary->setVisible(_done);
    m_summary->setText(summaryText());
    Kit::setTextColor(m_summary, _failCount > 0 ? ddm::kAmber : ddm::kGreen);
    m_run->setVisible(!_done);
    m_run->setEnabled(!_running && !list.isEmpty());
    m_run->setText(Kit::buttonText(_running ? tr_("datadiff_running") : QStringLiteral("Execute Sync")));
    m_reset->setVisible(_done);
    m_doneButton->setVisible(_done);
    refreshLog();
}

void _DataSyncDialog::refreshLog() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_log, Kit::ClearMode::Now);
    if (_logs.isEmpty()) {
        auto *empty = Kit::label(tr_("datadiff_log_placeholder"), c.onSurfaceVariant, Kit::pt(9.5), 400);
        empty->setObjectName(QStringLiteral("logPlaceholder"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 40, 0, 0);
        m_log->addWidget(empty);
    }
    for (const ExecLog &log : std::as_const(_logs)) {
        const QColor color = log.success ? ddm::kGreen : ddm::kRed;
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("logEntry"));
        entry->setProperty("ok", log.success);
        entry->setAttribute(Qt::WA_StyledBackground);
        entry->setStyleSheet(QStringLiteral("#logEntry { background: %1; border-radius: 6px; }").arg(css(withOpacity(color, 0.06))));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(log.success ? QStringLiteral("check_circle") : QStringLiteral("error"), color, 16, entry), 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        const QFont mono = AppTheme::monospaceFont(8.5);
        auto *text = Kit::label(twoLines(log.statement, mono), c.onSurface, mono, entry);
        text->setObjectName(QStringLiteral("logStatement"));
        text->setTextFormat(Qt::PlainText);
        col->addWidget(text);
        if (!log.success && !log.error.isEmpty()) {
            auto *error = Kit::label(log.error, ddm::kRed, Kit::pt(8.5), 400, entry);
            error->setObjectName(QStringLiteral("logError"));
            error->setWordWrap(true);
            error->setTextInteractionFlags(Qt::TextSelectableByMouse);
            col->addWidget(error);
        }
        row->addLayout(col, 1);
        m_log->addWidget(entry);
    }
    m_log->addStretch();
}
