#pragma once
// The typing speed game: the player types a code snippet against a countdown, sees words per
// minute and accuracy while typing, gets a graded result and keeps a best score per language.
//
// Catalogue: 106 built-in snippets in 14 languages at three levels, checked and generated at
// build time from typing_snippets.txt (scripts/gen_typing_snippets.py); nothing is read at run
// time. "Custom" has a colour but no list; it names the player's own snippet.
//
// `_TypingSpeedScreenState` is the game without its widgets. Characters are UTF-16 code units.
// States: waiting (nothing typed), running (the countdown runs from the first character),
// finished (the result shows, input is ignored); a fresh game returns to waiting. Everything
// runs on the UI thread; the countdown is a one-second QTimer the state owns (a shorter period
// for tests), and after detach() (the screen closed) a tick or a late best-score read does
// nothing. Best scores: integer preferences "typing_v2_hs_" + language ("Custom" for all custom
// snippets, a contract with the backup file); a missing key reads 0; a store happens only when
// a result beats the held best.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>

class QCloseEvent;
class QDialog;
class QFrame;
class QMouseEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QVariantAnimation;
class QVBoxLayout;
namespace Kit {
class ScaleEntrance;
}

struct _Snippet {
    QString title;
    QString code;
    int level = 1;
};

namespace TypingCatalogue {
// Catalogue order: the chips' order.
const QStringList &languages();
// The language's snippets in ascending level order, or null for a name the catalogue lacks.
const QList<_Snippet> *snippets(const QString &language);
// The accent colour, or none for a name without an entry.
std::optional<QColor> color(const QString &language);
// Every colour entry in order, "Custom" last.
const QList<std::pair<QString, QColor>> &colors();
inline constexpr int kCatalogueSize = 106;
} // namespace TypingCatalogue

class _TypingSpeedScreenState : public QObject {
    Q_OBJECT
public:
    explicit _TypingSpeedScreenState(QObject *parent = nullptr);

    QString _language = "Go";
    int _level = 1;
    std::optional<_Snippet> _snippet;
    QString _typed;
    bool _started = false;
    bool _finished = false;
    int _duration = 30;
    int _timeLeft = 30;
    int _wpm = 0;
    double _accuracy = 100.0;
    int _correct = 0;
    int _wrong = 0;
    int _highScore = 0;
    std::optional<_Snippet> _customSnippet;
    bool _useCustom = false;
    QTimer _timer;
    QRandomGenerator _random;

    QString target() const { return _snippet ? _snippet->code : QString(); }
    QColor accent() const;

    void _pickSnippet();
    void _loadHighScore();
    void _saveHighScore(int wpm);
    // A typed candidate from the keyboard or the on-screen input (steps 5 to 8 of the game);
    // false when it was dropped for being longer than the target.
    bool applyCandidate(const QString &candidate);
    // The key's effect; returns whether the key was the game's (consumed).
    bool _handleKeyEvent(const QKeyEvent &event);
    // Text committed by an input method counts as a key's text.
    bool handleCommittedText(const QString &text);
    // Returns the text the hidden input must hold when it was cut to the target, else none.
    std::optional<QString> _handleMobileInput(const QString &text);
    void _updateStats();
    void _startTimer();
    void _finishGame();
    void _reset(bool changeLang = false);
    QString _getGradeDesc() const;

    // The chips and controls of the screen.
    void chooseLanguage(const QString &language);
    void closeCustom();
    void chooseDuration(int seconds);
    void chooseLevel(int level);
    // A confirmed custom dialog: a blank code changes nothing.
    void useCustom(const QString &name, const QString &code);

    // The screen is gone: ticks and late reads change nothing from now on.
    void detach();
    bool detached() const { return m_detached; }

    void setTickIntervalForTesting(int milliseconds) { m_tickMs = milliseconds; }
    void setRandomForTesting(quint32 seed) { _random = QRandomGenerator(seed); }

    static QString bestKey(const QString &language) { return "typing_v2_hs_" + language; }

signals:
    void changed();
    // The typed text moved; the screen restyles and scrolls.
    void typedChanged(const QString &before, const QString &after);
    void gameFinished();
    void freshGame();

private:
    void tick();
    bool m_detached = false;
    int m_tickMs = 1000;
};

struct TypingGrade {
    QString badgeEmoji, gradeEmoji, title, descKey;
};
TypingGrade typingGradeFor(int wpm);

// The game's character display: one text document restyled only where the typed text changed.
class TypingCharDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TypingCharDisplay(QWidget *parent = nullptr);
    void setTarget(const QString &target, const QString &typed, const QColor &accent, bool running);
    void updateTyped(const QString &before, const QString &after);
    void setCaretOpacity(qreal opacity);
    QTextEdit *view() const { return m_view; }
    // The document position of target index `index` (a line feed shows as two characters).
    int documentPosition(int index) const;
    QWidget *caret() const { return m_caret; }

private:
    void restyle(int from, int to);
    void placeCaret();
    void scrollToTyped();
    QTextEdit *m_view;
    QWidget *m_caret;
    QVariantAnimation *m_scroll;
    QString m_target, m_typed;
    QList<int> m_lineFeedsBefore;
    QColor m_accent;
    qreal m_caretOpacity = 0.5;
};

class TypingSpeedScreen : public QWidget {
    Q_OBJECT
public:
    explicit TypingSpeedScreen(QWidget *parent = nullptr);
    ~TypingSpeedScreen() override;

    _TypingSpeedScreenState &state() { return *m_state; }
    // Opens the custom snippet dialog (not modal to the game: the countdown goes on).
    QDialog *_showCustomSnippetDialog();
    TypingCharDisplay *charDisplay() const { return m_display; }
    QPlainTextEdit *hiddenInput() const { return m_mobileCtrl; }
    QVariantAnimation *pulse() const { return m_pulseCtrl; }
    // The texts the screen shows, for tests: the stats bar's figures and the top bar.
    QString timeLeftText() const;
    QString accuracyText() const;
    QString highScoreText() const;
    QWidget *resultView() const;

signals:
    // The back control: the page that shows the game closes (nothing happens outside a page).
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refreshFigures();
    void refreshDisplay();
    void askFocus();
    void onFinished();
    QWidget *buildTopBar();
    QWidget *buildLangSelector();
    QWidget *buildStatsBar();
    QWidget *buildTypingArea();
    QWidget *buildControls();
    QWidget *buildResultView();

    _TypingSpeedScreenState *m_state;
    QVBoxLayout *m_root = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_gamePage = nullptr;
    QWidget *m_resultPage = nullptr;
    Kit::ScaleEntrance *m_entrance = nullptr;
    QWidget *m_topBar = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_best = nullptr;
    QLabel *m_timeLeft = nullptr;
    QLabel *m_wpm = nullptr;
    QLabel *m_accuracy = nullptr;
    QLabel *m_chars = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QFrame *m_typingArea = nullptr;
    TypingCharDisplay *m_display = nullptr;
    QPlainTextEdit *m_mobileCtrl = nullptr;
    QVariantAnimation *m_pulseCtrl = nullptr;
    qreal m_pulse = 0.4;
    QPointer<QDialog> m_dialog;
    bool m_built = false;
    bool m_shownDark = false;
};
