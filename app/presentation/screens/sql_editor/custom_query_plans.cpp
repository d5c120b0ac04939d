// CustomQueryScreen: the EXPLAIN action, the Visual Explain dialog and the result chart.
#include <QPointer>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/result_chart.h"
#include "presentation/screens/sql_editor/visual_explain_dialog.h"

QString CustomQueryScreen::explainStatementText() const {
    const ActiveTab tab = activeTab();
    return ExplainPlan::statementText(QueryEditorCore::runText(tab.text, tab.selectionStart, tab.selectionEnd));
}

QString CustomQueryScreen::explainEngine() const {
    return ExplainPlan::engineFor(m_core->pickedProfile(), m_core->explorerSession()->dialect());
}

SqlDialect CustomQueryScreen::runDialect() const {
    const auto &picked = m_core->pickedProfile();
    return picked ? dialectForEngine(picked->engine) : m_core->explorerSession()->dialect();
}

QFuture<void> CustomQueryScreen::explain() {
    const QString text = explainStatementText();
    if (text.isEmpty() || activeRunning()) return async::ready();
    return m_core->execute(ExplainPlan::explainRunText(text, explainEngine(), runDialect()));
}

VisualExplainDialog *CustomQueryScreen::visualExplain() {
    const QString text = explainStatementText();
    if (text.isEmpty()) {
        showSnackBar(tr_("cq_query_empty"), true);
        return nullptr;
    }
    // Only the first statement: a session that takes several per call would run the rest.
    const QString first = ExplainPlan::firstStatement(text, runDialect());
    const QString engine = explainEngine();
    QPointer<CustomQueryScreen> self(this);
    auto *dialog = new VisualExplainDialog(window(), engine, [self, first, engine](bool analyze) {
        if (!self) return async::ready(ExplainResult{});
        return self->runExplainPlan(first, engine, analyze);
    });
    dialog->open();
    return dialog;
}

QFuture<ExplainResult> CustomQueryScreen::runExplainPlan(const QString &text, const QString &engine, bool analyze) {
    return ExplainPlan::request(
        this, [this] { return m_core->activeSession(); }, text, engine, analyze, m_core->isReadOnly());
}

ResultChartDialog *CustomQueryScreen::showResultChart() {
    const Tab &tab = m_tabs[m_active];
    if (tab.rows.isEmpty() || tab.columns.isEmpty()) return nullptr;
    auto *dialog = new ResultChartDialog(window(), tab.rows, tab.columns);
    dialog->open();
    return dialog;
}
