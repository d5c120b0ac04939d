#pragma once
// The regex tester: a pattern and a test text, three flag chips, and a preview that highlights
// every ECMAScript match (utils/ecma_regexp). Standalone it is a page under a "Regex Tester"
// title bar; embedded in the quick-utilities hub it is the scrolling column alone.
//
// Evaluation: every change of either field (caret moves included) and every flag change
// evaluates. The work runs on a pool thread with copies of pattern, flags and text, under a
// budget (a deadline and a cancel flag); the newest evaluation wins and cancels older ones.
// A result is stored, always as one of the three combinations (compiled + matches, error
// alone, nothing for an empty pattern), only while the screen exists. When the budget ends a
// search, the matches found so far are kept and a note under the badge row says so. A caret
// move that changes no input keeps the previous result.
//
// Typed work: a pattern not yet copied. Keeping it copies the pattern to the clipboard.
#include <QList>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "presentation/widgets/unsaved_changes.h"
#include "utils/ecma_regexp.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextBrowser;
class _FilterChip;

namespace QuickUtils {

class RegexTesterScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit RegexTesterScreen(bool embedded, QWidget *parent = nullptr);
    ~RegexTesterScreen() override;

    static constexpr int kBudgetMs = 1500;

    bool embedded() const { return m_embedded; }
    bool caseSensitive() const { return m_caseSensitive; }
    bool multiLine() const { return m_multiLine; }
    bool dotAll() const { return m_dotAll; }
    // The chips' handlers: store the flag, rebuild, evaluate.
    void setCaseSensitive(bool on);
    void setMultiLine(bool on);
    void setDotAll(bool on);

    // The last stored result.
    bool hasRegex() const { return m_regex != nullptr; }
    QString error() const { return m_error; }
    const QList<EcmaRegExp::Range> &matches() const { return m_matches; }
    bool budgetEnded() const { return m_budgetEnded; }
    // True while an evaluation runs on the pool.
    bool evaluating() const { return m_running > 0; }
    // Budget of later evaluations (tests shorten it).
    void setBudgetMs(int ms) { m_budgetMs = ms; }

    // The preview's spans: (text, highlighted) in order.
    QList<QPair<QString, bool>> previewSpans() const;

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();
    void evaluated(); // a result was stored

private:
    void _evaluate();
    void rebuild();
    void _buildHighlightedText();

    bool m_embedded;
    bool m_caseSensitive = true;
    bool m_multiLine = false;
    bool m_dotAll = false;
    std::shared_ptr<const EcmaRegExp::Expression> m_regex;
    QString m_error;
    QList<EcmaRegExp::Range> m_matches;
    bool m_budgetEnded = false;

    // What the stored result was computed from, so a caret move can keep it.
    struct Inputs {
        QString pattern, text;
        bool caseSensitive = true, multiLine = false, dotAll = false;
        bool operator==(const Inputs &) const = default;
    };
    std::optional<Inputs> m_lastInputs;
    std::optional<Inputs> m_runningInputs;
    quint64 m_generation = 0;
    int m_running = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    int m_budgetMs = kBudgetMs;
    QString m_keptPattern;

    QLineEdit *m_pattern = nullptr;
    QPlainTextEdit *m_test = nullptr;
    QLabel *m_errorLine = nullptr;
    _FilterChip *m_chipCase = nullptr;
    _FilterChip *m_chipMulti = nullptr;
    _FilterChip *m_chipDot = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_budgetNote = nullptr;
    QTextBrowser *m_preview = nullptr;
};

} // namespace QuickUtils
