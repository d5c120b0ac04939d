#pragma once
// The bug hunt game: ten fixed snippets, each with one buggy line the player taps and submits
// against a 30-second count; a right answer scores a base, the seconds left and the streak.
//
// `_BugHuntScreenState` is the game without its widgets. Levels are played in the table's order;
// each is playing (timer running, a line may be picked) or judged (timer stopped). The timer is a
// one-second QTimer the state owns (a shorter period for tests); after detach() (the screen
// closed) a tick or a late read does nothing, and `_answered` keeps a level from being judged
// twice when the time-out and the submit meet. The best score is the integer preference
// "game_bug_hunt_best", written right after a judgement that beats it; a missing entry reads 0.
// The levels come from bug_hunt_levels.txt, generated into this screen's source.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/games/quiz_game_parts.h"
#include "presentation/widgets/kit/tap_row.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

struct _BugLevel {
    QString title;
    QString language;
    QString category;
    QStringList lines;
    int bugLine = 0;
    QString explanation;
    QString bugType;
};

// The ten levels in play order.
const QList<_BugLevel> &_levels();

class _BugHuntScreenState : public QuizGame::TimedRound {
    Q_OBJECT
public:
    explicit _BugHuntScreenState(QObject *parent = nullptr);

    int _levelIndex = 0;
    std::optional<int> _selectedLine;
    static constexpr int _timeLimit = 30;
    QVariantAnimation _shakeCtrl; // 0 to 1 over 400 ms; _shakeAnim maps it to the offset

    const _BugLevel &level() const { return _levels().at(_levelIndex); }
    bool lastLevel() const { return _levelIndex >= int(_levels().size()) - 1; }
    int secondsLeft() const { return _timeLimit - _elapsed; }
    QString _timerStr() const { return QString::number(secondsLeft()) + "s"; }
    QColor timeColor() const;
    // The code view's sideways offset for a shake progress t (0 to 1): 0, -8, 8, 0 with the
    // middle segment twice as long as the others.
    static qreal _shakeAnim(qreal t);
    qreal shakeOffset() const;

    void _submitAnswer(bool timedOut = false);
    void _nextLevel();
    void _retry();
    void playAgain();
    // A tap on a code row while the level is playing.
    void selectLine(int index);

    static constexpr const char *kBestKey = "game_bug_hunt_best";

signals:
    void shakeMoved();

protected:
    void timeUp() override { _submitAnswer(true); }
    void onDetach() override { _shakeCtrl.stop(); }
};

// A label chip: bold 9-point text in its colour on that colour at 12 %, corner radius 6.
QLabel *_Badge(const QString &label, const QColor &color, QWidget *parent = nullptr);

// How a code row looks in a state of the level.
struct BugHuntRowLook {
    QColor tint;   // invalid: none
    QColor bar;    // invalid: none
    QColor number;
    QColor text;
    QString mark;  // an emoji, "radio" for the accent radio icon, or empty
};

// A row of the code view; its tint and bar move to a new look over 200 ms.
class BugHuntCodeRow : public Kit::TapRow {
public:
    BugHuntCodeRow(int index, const QString &text, std::function<void()> onTap);
    void setLook(const BugHuntRowLook &look);
    QString mark() const { return m_to.mark; }
    QColor tint() const { return m_to.tint; }
    QColor textColor() const { return m_to.text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_number, *m_text, *m_mark;
    QVariantAnimation m_fade;
    BugHuntRowLook m_from, m_to;
    bool m_lookSet = false;
};

class BugHuntScreen : public QWidget {
    Q_OBJECT
public:
    explicit BugHuntScreen(QWidget *parent = nullptr);
    ~BugHuntScreen() override;

    _BugHuntScreenState &state() { return *m_state; }
    // For tests: the rows of the code view, top to bottom.
    QList<BugHuntCodeRow *> rows() const { return m_rows; }
    QuizGame::CountdownRing *ring() const { return m_ring; }
    QWidget *codeView() const { return m_codeView; }
    QProgressBar *progressBar() const { return m_progress; }

signals:
    // The back control: the page that shows the game closes (nothing happens outside a page).
    void backRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refresh();
    void refreshRows();
    void placeShake();

    _BugHuntScreenState *m_state;
    QVBoxLayout *m_root = nullptr;
    QLabel *m_score = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progress = nullptr;
    QuizGame::CountdownRing *m_ring = nullptr;
    QWidget *m_levelCard = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_codeHolder = nullptr;
    QWidget *m_codeView = nullptr;
    QList<BugHuntCodeRow *> m_rows;
    QPushButton *m_submit = nullptr;
    QWidget *m_result = nullptr;
    int m_shownLevel = -1;
    bool m_shownDark = false;
};
