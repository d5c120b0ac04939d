#include "presentation/screens/schema_diff/execute_script_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/compare/script_runner.h"
#include "domain/services/db/session_pool.h"
#include "presentation/screens/schema_diff/schema_diff_model.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"

using AppTheme::css;
using AppTheme::withOpacity;
using SchemaDiffModel::kFailure;
using SchemaDiffModel::kSource;
using SchemaDiffModel::kTarget;

namespace {
constexpr int kMaxWidth = 900;
constexpr int kMaxHeight = 700;

QLabel *statementText(const QString &statement, QWidget *parent) {
    auto *l = new QLabel(statement + QLatin1Char(';'), parent);
    l->setFont(AppTheme::monospaceFont(8.5));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Kit::setTextColor(l, AppTheme::colors().onSurface);
    return l;
}

QScrollArea *scrollList(const QString &name, QVBoxLayout **column, int spacing) {
    QScrollArea *scroll = PanelParts::scrollColumn(name, column, QMargins(0, 8, 8, 0), spacing);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}
} // namespace

QLabel *_ExecuteScriptDialog::_badge(const QString &text, const QColor &color, QWidget *parent) {
    Kit::BadgeLook look;
    look.tint = 0.15;
    look.border = withOpacity(color, 0.4);
    look.radius = 10;
    look.padX = 8;
    look.padY = 2;
    auto *b = Kit::badge(text, color, Kit::pt(11), 700, look, parent);
    b->setObjectName(QStringLiteral("resultBadge"));
    return b;
}

_ExecuteScriptDialog::_ExecuteScriptDialog(QWidget *host, QString script, QStringList statements, ConnectionProfile profile,
                                           QString database, SessionPool *pool)
    : CardDialog(host, kMaxWidth, QStringLiteral("executeScriptDialog")), m_script(std::move(script)),
      m_statements(std::move(statements)), m_profile(std::move(profile)), m_database(std::move(database)),
      m_pool(pool ? pool : &SessionPool::instance()) {
    const auto &c = AppTheme::colors();
    setDismissible(false);
    setEnterConfirms(false);
    setSteadyHeight(kMaxHeight);
    _selected = QList<bool>(m_statements.size(), true);

    QHBoxLayout *title = setTitle(QStringLiteral("play_circle"), QStringLiteral("Execute Script → Target"), kSource);
    m_badges = new QHBoxLayout;
    m_badges->setSpacing(6);
    title->addLayout(m_badges);
    m_close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("btn_close"), 20);
    m_close->setObjectName(QStringLiteral("executeScriptClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    title->addWidget(m_close);

    auto *subtitle = Kit::label(QStringLiteral("Target: ") + m_database + QStringLiteral(" (") + m_profile.engine + QLatin1Char(')'),
                                c.onSurfaceVariant, Kit::pt(9), 400);
    subtitle->setObjectName(QStringLiteral("executeScriptTarget"));
    content()->addWidget(subtitle);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("executeScriptTabs"));
    m_tabs->setDocumentMode(true);
    buildPreview();
    m_tabs->addTab(scrollList(QStringLiteral("executionLog"), &m_log, 8), QString());
    content()->addWidget(m_tabs, 1);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("executeScriptProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_summary = Kit::label(QString(), kSource, Kit::pt(9.5), 600);
    m_summary->setObjectName(QStringLiteral("executeScriptSummary"));
    m_summary->setWordWrap(true);
    auto *left = new QVBoxLayout;
    left->addWidget(m_progress);
    left->addWidget(m_summary);
    actions()->insertLayout(0, left, 1);
    m_reset = Kit::outlinedButton(c.onSurfaceVariant, QStringLiteral("restart_alt"), QStringLiteral("Reset"));
    m_reset->setObjectName(QStringLiteral("executeScriptReset"));
    connect(m_reset, &QPushButton::clicked, this, &_ExecuteScriptDialog::reset);
    actions()->addWidget(m_reset);
    m_doneButton = Kit::filledButton(c.primary, QStringLiteral("check"), tr_("schemadiff_done"));
    m_doneButton->setObjectName(QStringLiteral("executeScriptDone"));
    connect(m_doneButton, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(m_doneButton);
    m_run = Kit::filledButton(kSource, QStringLiteral("play_arrow"), QStringLiteral("Run Selected"));
    m_run->setObjectName(QStringLiteral("executeScriptRun"));
    connect(m_run, &QPushButton::clicked, this, &_ExecuteScriptDialog::_runSelected);
    actions()->addWidget(m_run);

    connect(this, &ModalOverlay::closed, this, [this] { m_open = false; });
    refresh();
    open();
}

void _ExecuteScriptDialog::buildPreview() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(6);
    auto *tools = new QHBoxLayout;
    m_countLine = Kit::label(QString::number(m_statements.size()) + QStringLiteral(" statement(s)"), c.onSurfaceVariant, Kit::pt(9), 600, page);
    m_countLine->setObjectName(QStringLiteral("statementCount"));
    tools->addWidget(m_countLine);
    tools->addStretch();
    auto *all = Kit::textButton(tr_("schemadiff_select_all"), page);
    all->setObjectName(QStringLiteral("selectAll"));
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    auto *none = Kit::textButton(tr_("schemadiff_deselect_all"), page);
    none->setObjectName(QStringLiteral("deselectAll"));
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy Script"), 18, page);
    copy->setObjectName(QStringLiteral("copyScript"));
    connect(copy, &QPushButton::clicked, this, &_ExecuteScriptDialog::copyScript);
    tools->addWidget(all);
    tools->addWidget(none);
    tools->addWidget(copy);
    col->addLayout(tools);

    QVBoxLayout *list = nullptr;
    QScrollArea *scroll = scrollList(QStringLiteral("statementList"), &list, 4);
    QWidget *body = scroll->widget();
    for (int i = 0; i < m_statements.size(); ++i) {
        StatementRow r;
        r.row = new QWidget(body);
        r.row->setObjectName(QStringLiteral("statementRow"));
        r.row->setAttribute(Qt::WA_StyledBackground);
        auto *line = new QHBoxLayout(r.row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(8);
        r.box = new QCheckBox(r.row);
        r.box->setObjectName(QStringLiteral("statementBox"));
        connect(r.box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (i < _selected.size()) _selected[i] = on;
        });
        line->addWidget(r.box, 0, Qt::AlignTop);
        line->addWidget(statementText(m_statements[i], r.row), 1);
        r.ok = Kit::iconLabel(QStringLiteral("check_circle"), kSource, 18, r.row);
        r.ok->setObjectName(QStringLiteral("statementOk"));
        r.error = Kit::iconLabel(QStringLiteral("error"), kFailure, 18, r.row);
        r.error->setObjectName(QStringLiteral("statementError"));
        // Icons pass presses through; the tooltip needs hover events.
        r.error->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        r.busy = new BusySpinner(14, c.primary, r.row);
        r.busy->setObjectName(QStringLiteral("statementBusy"));
        for (QWidget *mark : {static_cast<QWidget *>(r.ok), static_cast<QWidget *>(r.error), r.busy}) line->addWidget(mark, 0, Qt::AlignTop);
        list->addWidget(r.row);
        m_rows << r;
    }
    list->addStretch();
    col->addWidget(scroll, 1);
    m_tabs->addTab(page, QStringLiteral("Script Preview"));
}

QRect _ExecuteScriptDialog::panelGeometry(const QRect &area) const {
    const QRect r = CardDialog::panelGeometry(area);
    // The tabs take what the header and the footer leave.
    const int chrome = 20 + 16 + 14 * 3 + 36 + 44 + content()->itemAt(0)->sizeHint().height() + 12;
    m_tabs->setFixedHeight(qMax(160, r.height() - chrome));
    return r;
}

void _ExecuteScriptDialog::setSelected(int index, bool on) {
    if (index < 0 || index >= _selected.size()) return;
    _selected[index] = on;
    refresh();
}

void _ExecuteScriptDialog::selectAll(bool on) {
    for (bool &s : _selected) s = on;
    refresh();
}

void _ExecuteScriptDialog::copyScript() {
    QGuiApplication::clipboard()->setText(m_script);
    FloatingMessage::show(this, tr_("schemadiff_script_copied"), 1000);
}

void _ExecuteScriptDialog::_runSelected() {
    if (_running || _done) return;
    QList<int> indices;
    for (int i = 0; i < _selected.size(); ++i)
        if (_selected[i]) indices << i;
    if (indices.isEmpty()) return;
    _running = true;
    _done = false;
    _okCount = _failCount = 0;
    m_tabs->setCurrentIndex(1);
    refresh();
    QPointer<_ExecuteScriptDialog> self(this);
    ScriptRunHandlers handlers;
    handlers.outcome = [self](int index, bool ok, const QString &error) {
        if (self && self->m_open) self->record(index, ok, error);
    };
    handlers.connectFailed = [self, indices](const QString &error) {
        if (!self || !self->m_open) return;
        for (int index : indices) self->record(index, false, tr_("schemadiff_connect_target_failed") + QStringLiteral(": ") + error);
    };
    runScriptStatements(*m_pool, m_profile, m_database, m_statements, indices, std::move(handlers)).then(this, [this] {
        if (!m_open) return;
        _running = false;
        _done = true;
        refresh();
    });
}

void _ExecuteScriptDialog::record(int index, bool ok, const QString &error) {
    _results << qMakePair(index, ok);
    if (ok) {
        ++_okCount;
    } else {
        ++_failCount;
        _errors.insert(index, error);
    }
    refresh();
}

void _ExecuteScriptDialog::reset() {
    if (_running) return;
    _results.clear();
    _errors.clear();
    _okCount = _failCount = 0;
    _done = false;
    for (bool &s : _selected) s = true;
    refresh();
}

QString _ExecuteScriptDialog::summaryText() const {
    if (!_done) return QString();
    if (_failCount > 0)
        return QStringLiteral("⚠️ ") + QString::number(_okCount) + QLatin1Char(' ') + tr_("schemadiff_succeeded") + QStringLiteral(", ") +
               QString::number(_failCount) + QLatin1Char(' ') + tr_("schemadiff_failed") + QLatin1Char('.');
    return QStringLiteral("✅ ") + tr_("schemadiff_all_executed_ok");
}

void _ExecuteScriptDialog::refresh() {
    QHash<int, bool> outcome;
    for (const auto &[index, ok] : _results) outcome.insert(index, ok);
    for (int i = 0; i < m_rows.size(); ++i) {
        StatementRow &r = m_rows[i];
        r.box->blockSignals(true);
        r.box->setChecked(_selected.value(i));
        r.box->blockSignals(false);
        r.box->setEnabled(!_running);
        const auto it = outcome.constFind(i);
        const bool has = it != outcome.constEnd();
        r.ok->setVisible(has && *it);
        r.error->setVisible(has && !*it);
        r.error->setToolTip(_errors.value(i).isEmpty() ? QStringLiteral("Error") : _errors.value(i));
        r.busy->setVisible(!has && _running);
        const QColor tintColor = !has ? QColor() : *it ? kSource : kFailure;
        r.row->setStyleSheet(tintColor.isValid() ? QStringLiteral("#statementRow { background: %1; border-radius: 8px; }").arg(css(withOpacity(tintColor, 0.08)))
                                                 : QStringLiteral("#statementRow { background: transparent; }"));
    }
    m_tabs->setTabText(1, QStringLiteral("Execution Log (%1)").arg(_results.size()));
    Kit::clearLayout(m_badges, Kit::ClearMode::Now);
    if (_done && _okCount > 0) m_badges->addWidget(_badge(QString::number(_okCount) + QStringLiteral(" OK"), kSource));
    if (_done && _failCount > 0) m_badges->addWidget(_badge(QString::number(_failCount) + QStringLiteral(" ERROR"), kFailure));
    m_close->setEnabled(!_running);
    m_progress->setVisible(_running);
    m_summary->setVisible(_done);
    m_summary->setText(summaryText());
    Kit::setTextColor(m_summary, _failCount > 0 ? kTarget : kSource);
    m_run->setVisible(!_done);
    m_run->setEnabled(!_running);
    m_run->setText(Kit::buttonText(_running ? tr_("schemadiff_running") : QStringLiteral("Run Selected")));
    m_reset->setVisible(_done);
    m_doneButton->setVisible(_done);
    refreshLog();
}

void _ExecuteScriptDialog::refreshLog() {
    const auto &c = AppTheme::colors();
    // Deleted at once: the log is rebuilt on every outcome, never from one of its own widgets.
    Kit::clearLayout(m_log, Kit::ClearMode::Now);
    if (_results.isEmpty()) {
        auto *empty = Kit::label(tr_("schemadiff_no_execution_yet"), c.onSurfaceVariant, Kit::pt(9.5), 400);
        empty->setObjectName(QStringLiteral("noExecutionYet"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 40, 0, 0);
        m_log->addWidget(empty);
    }
    for (const auto &[index, ok] : _results) {
        const QColor color = ok ? kSource : kFailure;
        auto *card = new QWidget;
        card->setObjectName(QStringLiteral("logEntry"));
        card->setProperty("statement", index + 1);
        card->setProperty("ok", ok);
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#logEntry { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(css(withOpacity(color, 0.06)), css(withOpacity(color, 0.3))));
        auto *col = new QVBoxLayout(card);
        col->setContentsMargins(10, 8, 10, 8);
        col->setSpacing(4);
        auto *head = new QHBoxLayout;
        head->addWidget(Kit::iconLabel(ok ? QStringLiteral("check_circle") : QStringLiteral("error"), color, 16, card));
        head->addWidget(Kit::label(QStringLiteral("Statement %1").arg(index + 1), c.onSurface, Kit::pt(9), 600, card));
        head->addStretch();
        col->addLayout(head);
        col->addWidget(statementText(m_statements.value(index), card));
        if (!ok) {
            auto *error = Kit::label(_errors.value(index), kFailure, Kit::pt(8.5), 400, card);
            error->setObjectName(QStringLiteral("logError"));
            error->setWordWrap(true);
            error->setTextInteractionFlags(Qt::TextSelectableByMouse);
            col->addWidget(error);
        }
        m_log->addWidget(card);
    }
    m_log->addStretch();
}
