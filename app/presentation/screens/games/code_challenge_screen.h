#pragma once
// The code challenge game: twelve multiple-choice questions (four Easy, four Medium, four Hard)
// with 60 seconds each; a right answer scores a base, the seconds left (at most 150), the
// difficulty and the streak.
//
// `_CodeChallengeScreenState` is the game without its widgets, the same shape as the bug hunt's:
// playing or judged per question, a one-second QTimer it owns (a shorter period for tests),
// detach() on close, `_answered` against a double judgement. The result panel's bounce is a
// 300 ms elastic-out scale from 80 % to full size run only by a right answer, so a wrong one
// shows the scale last reached. The best score is the integer preference
// "game_code_challenge_best". The questions come from code_challenge_questions.txt.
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
namespace Kit {
class ScaleEntrance;
}

// The system architect game has an unrelated record of the same name.
namespace code_challenge {

struct _Challenge {
    QString title;
    QString difficulty;
    QString category;
    QString question;
    QString code;
    QStringList options;
    int answerIndex = 0;
    QString explanation;
};

// The twelve questions in the order asked.
const QList<_Challenge> &_challenges();

} // namespace code_challenge

class _CodeChallengeScreenState : public QuizGame::TimedRound {
    Q_OBJECT
public:
    explicit _CodeChallengeScreenState(QObject *parent = nullptr);

    int _questionIndex = 0;
    std::optional<int> _selectedOption;
    QVariantAnimation _bounceCtrl; // the panel's scale, 0.8 to 1 on an elastic-out curve
    // The points of the last right answer, and the part the label shows (base and time).
    int lastPoints = 0;
    int lastShownPoints = 0;

    static constexpr int kTimeLimit = 60;
    const code_challenge::_Challenge &challenge() const;
    bool lastQuestion() const;
    int secondsLeft() const { return kTimeLimit - _elapsed; }
    QColor timeColor() const;
    QColor _diffColor() const;
    // The panel's current scale: 0.8 until the first right answer has run the bounce.
    qreal bounceScale() const;
    // "+" + (100 + time part) + "pts".
    QString pointsLabel() const { return "+" + QString::number(lastShownPoints) + "pts"; }

    void _submit(bool timedOut = false);
    void _next();
    void retry();
    void _restart();
    void selectOption(int index);

    static constexpr const char *kBestKey = "game_code_challenge_best";

signals:
    void bounced();

protected:
    void timeUp() override { _submit(true); }
    void onDetach() override { _bounceCtrl.stop(); }

private:
    bool m_bounceRun = false;
};

// How an option row looks in a state of the question.
struct CodeChallengeLook {
    QColor fill, border;
    qreal borderWidth = 1;
    QString circleText;
    QColor circleColor, circleFill, text;
};

// An option row; its fill and border move to a new look over 200 ms.
class CodeChallengeOptionRow : public Kit::TapRow {
public:
    CodeChallengeOptionRow(int index, const QString &text, std::function<void()> onTap);
    void setLook(const CodeChallengeLook &look);
    const CodeChallengeLook &look() const { return m_to; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_circle, *m_text;
    QVariantAnimation m_fade;
    CodeChallengeLook m_from, m_to;
    bool m_lookSet = false;
};

class CodeChallengeScreen : public QWidget {
    Q_OBJECT
public:
    explicit CodeChallengeScreen(QWidget *parent = nullptr);
    ~CodeChallengeScreen() override;

    _CodeChallengeScreenState &state() { return *m_state; }
    QList<CodeChallengeOptionRow *> options() const { return m_options; }
    QuizGame::CountdownRing *ring() const { return m_ring; }
    QWidget *resultPanel() const { return m_panel; }
    Kit::ScaleEntrance *panelCover() const { return m_cover; }

signals:
    // The back control: the page that shows the game closes (nothing happens outside a page).
    void backRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refresh();
    void showPanelScale();

    _CodeChallengeScreenState *m_state;
    QVBoxLayout *m_root = nullptr;
    QLabel *m_streak = nullptr;
    QLabel *m_score = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progress = nullptr;
    QuizGame::CountdownRing *m_ring = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_optionsBox = nullptr;
    QList<CodeChallengeOptionRow *> m_options;
    QPushButton *m_submit = nullptr;
    QWidget *m_resultBox = nullptr;
    QWidget *m_panel = nullptr;
    Kit::ScaleEntrance *m_cover = nullptr;
    int m_shownQuestion = -1;
    bool m_shownAnswered = false;
    bool m_shownDark = false;
};
