#pragma once
// The regex quest: twenty levels, each two lists of strings; the player writes one ECMAScript
// pattern that finds a match in every string of the first and in none of the second. Solving a
// level unlocks the next; the highest unlocked level is the integer preference
// "game_regex_max_level", which never goes down. Points live only while the screen is open.
//
// Patterns go through EcmaRegExp (no Unicode mode, no multi-line flag; a leading "(?i)" makes
// the rest case-insensitive, anywhere else it is a syntax error). A pattern is compiled on the UI
// thread but searched in a worker: a typed pattern can backtrack for ever, so each evaluation has
// 250 ms through the engine's deadline and cancel flag, a newer edit cancels the older one and
// drops its result, and a pattern over the budget solves nothing and says "Regex too slow".
// Within the budget the outcome is the same as evaluating at once. The levels come from
// regex_quest_levels.txt.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

struct _RegexLevel {
    int number = 0;
    QString title;
    QString hint;
    QString sample;
    QStringList mustMatch;
    QStringList mustNotMatch;
};

const QList<_RegexLevel> &_regexLevels();

// The pattern rules, evaluated at once on the calling thread with the given budget.
namespace RegexQuestRules {
enum class Outcome { pass, fail, tooSlow };
bool _isValidRegex(const QString &pattern);
// Whether finding a match in `text` equals `expected`; false for a pattern that does not compile.
bool _testRegex(const QString &pattern, const QString &text, bool expected);
bool _matchAll(const QString &pattern, const _RegexLevel &level);
} // namespace RegexQuestRules

class _RegexQuestScreenState : public QObject {
    Q_OBJECT
public:
    explicit _RegexQuestScreenState(QObject *parent = nullptr);
    ~_RegexQuestScreenState() override;

    // A row's mark: nothing typed, passing, failing.
    enum class Mark { none, pass, fail };

    int _currentLevel = 0;
    int _unlockedLevel = 0;
    QString _pattern;
    bool _solved = false;
    bool _hintShown = false;
    int _score = 0;
    QString _errorText;
    bool _tooSlow = false;
    bool _progressLoaded = false;
    // One mark per string of the current level: must-match rows, then must-not-match rows.
    QList<Mark> _marks;

    const _RegexLevel &level() const { return _regexLevels().at(_currentLevel); }
    bool evaluating() const { return bool(m_cancel); }

    void _onType(const QString &pattern);
    void _saveProgress(int n);
    void _loadProgress();
    void _selectLevel(int i);
    void _nextLevel();
    void showHint();

    void detach();
    void setBudgetForTesting(int milliseconds) { m_budgetMs = milliseconds; }

    static constexpr const char *kProgressKey = "game_regex_max_level";
    static constexpr int kBudgetMs = 250;

signals:
    void changed();
    // The input must show this text (a level was left).
    void inputCleared();
    // An evaluation's result was applied (tests wait on it).
    void evaluated();

private:
    void leaveLevel(int index);
    void cancelEvaluation();
    void apply(quint64 generation, const QList<RegexQuestRules::Outcome> &outcomes);
    void setMarks(Mark mark);

    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    int m_budgetMs = kBudgetMs;
    bool m_detached = false;
};

// The view of one string list: its title, then one row per string with its mark.
class _StringGroup : public QWidget {
public:
    _StringGroup(const QString &title, const QColor &color, const QStringList &strings, bool expected, QWidget *parent = nullptr);
    bool expected() const { return m_expected; }
    void showMarks(const QList<_RegexQuestScreenState::Mark> &marks);
    QStringList markTexts() const;

private:
    QColor m_color;
    bool m_expected;
    QList<QLabel *> m_marks;
    QList<QWidget *> m_rows;
};

class RegexQuestScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegexQuestScreen(QWidget *parent = nullptr);
    ~RegexQuestScreen() override;

    _RegexQuestScreenState &state() { return *m_state; }
    QLineEdit *input() const { return m_input; }
    // The mark texts of the rows, must-match first.
    QStringList rowMarks() const;
    QList<QPushButton *> chips() const { return m_chips; }
    QWidget *patternBox() const { return m_patternBox; }

signals:
    // The back control: the page that shows the game closes (nothing happens outside a page).
    void backRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void refresh();
    void refreshStrip();

    _RegexQuestScreenState *m_state;
    QVBoxLayout *m_root = nullptr;
    QLabel *m_score = nullptr;
    QList<QPushButton *> m_chips;
    QScrollArea *m_strip = nullptr;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_levelBadge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_solvedBadge = nullptr;
    QWidget *m_patternBox = nullptr;
    QLineEdit *m_input = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_groups = nullptr;
    QWidget *m_hintBox = nullptr;
    QWidget *m_footer = nullptr;
    _StringGroup *m_mustMatch = nullptr;
    _StringGroup *m_mustNotMatch = nullptr;
    int m_shownLevel = -1;
    bool m_shownDark = false;
};
