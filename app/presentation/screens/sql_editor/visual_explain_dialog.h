#pragma once
// The Visual Explain dialog: a plan request's answer as a tree (ExplainPlanView in a scroll
// area), as the tabular EXPLAIN with its note, or as an error box. For the PostgreSQL family a
// row offers ANALYZE; every change of it asks again. While a request is out the row does not
// react and a ring turns. An answer that arrives after the dialog closed is dropped.
//
// Object names for tests: "cqExplainDialog", the close button "cqExplainClose", the row
// "cqExplainAnalyzeRow" with its box "cqExplainAnalyze", the ring "cqExplainSpinner", the body
// "cqExplainBody", the tree "explainPlanView", the table "cqExplainTable", its note
// "cqExplainNote", "cqExplainNoRows" and the error box "cqExplainError" (text "cqExplainErrorText").
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

#include "domain/services/sql_editor/explain_plan.h"
#include "presentation/widgets/overlay_panel.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;

class VisualExplainDialog : public OverlayPanel {
    Q_OBJECT
public:
    using Runner = std::function<QFuture<ExplainResult>(bool analyze)>;
    // Starts the first request; the caller opens the dialog.
    VisualExplainDialog(QWidget *host, QString engine, Runner runner);

    bool analyze() const { return m_analyze; }
    bool loading() const { return m_loading; }
    const std::optional<ExplainResult> &result() const { return m_result; }
    // The row's tap and the box: ignored while loading.
    void setAnalyze(bool on);

    static QWidget *fallbackTable(const ExplainResult &result);
    static QWidget *errorBox(const QString &error);

Q_SIGNALS:
    void loaded();

private:
    void load();
    void refresh();
    QWidget *buildBody() const;

    QString m_engine;
    Runner m_runner;
    bool m_analyze = false;
    bool m_loading = true;
    std::optional<ExplainResult> m_result;
    quint64 m_serial = 0;
    QCheckBox *m_box = nullptr;
    QWidget *m_analyzeRow = nullptr;
    QLabel *m_analyzeText = nullptr;
    QVBoxLayout *m_bodyHost = nullptr;
};
