#pragma once
// Pieces the games share: the state colours, a colour blend for their fades, the countdown ring,
// a best score or progress kept as one integer preference entry, and the timed question round.
#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace QuizGame {

inline const QColor kGreen{0x10, 0xB9, 0x81};
inline const QColor kAmber{0xF5, 0x9E, 0x0B};
inline const QColor kRed{0xEF, 0x44, 0x44};

// The colour a fraction t (0 to 1) of the way from `from` to `to`; an invalid colour stands for
// the other one made transparent, so a tint can fade in from nothing.
QColor mix(QColor from, QColor to, qreal t);

// Green above `greenAbove` seconds left, amber above `amberAbove`, red otherwise.
QColor timeColor(int secondsLeft, int greenAbove, int amberAbove);

// The stored best under `key`; a missing or unreadable entry reads 0.
int readBest(const QString &key);
// Writes `score` when it beats both the held value and what the store holds now, so a write
// made before the first read completes can never lower the stored best. Returns the best held.
int saveBestAbove(const QString &key, int score, int held);

// A ring filled to a fraction, with a text in its centre, both in one colour.
class CountdownRing : public QWidget {
public:
    explicit CountdownRing(int diameter, QWidget *parent = nullptr);
    void set(qreal fraction, const QString &text, const QColor &color);
    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    qreal fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_fraction = 1;
    QString m_text;
    QColor m_color;
};

// The common half of a game asked question by question against a count of seconds: a timer
// the state owns (one second, shorter for tests), the elapsed seconds, the judgement's score and
// streak, and the best score kept under one integer preference entry, read on a later turn since
// the store's completion arrives after the screen opened. After detach() (the screen closed) a
// tick or a late read does nothing; `_answered` keeps a question from being judged twice when
// the time-out and the submit meet.
class TimedRound : public QObject {
    Q_OBJECT
public:
    bool _answered = false;
    bool _lastCorrect = false;
    int _score = 0;
    int _streak = 0;
    int _best = 0;
    int _elapsed = 0;
    QTimer _timer;

    void _startTimer();
    void _saveBest();
    void _loadBest();
    void detach();
    bool detached() const { return m_detached; }
    void setTickIntervalForTesting(int milliseconds) { m_tickMs = milliseconds; }

Q_SIGNALS:
    void changed();

protected:
    TimedRound(QString bestKey, int timeLimit, QObject *parent);
    // The time ran out while the question was open.
    virtual void timeUp() = 0;
    virtual void onDetach() {}
    // Records a judgement (score, streak, the haptic), runs `beforeNotify`, then announces it
    // and keeps a better score.
    void judge(bool right, int points, const std::function<void()> &beforeNotify = {});
    // A question opened anew: nothing judged, the count from zero.
    void reopen();

private:
    void tick();
    QString m_bestKey;
    int m_timeLimit;
    bool m_detached = false;
    int m_tickMs = 1000;
};

} // namespace QuizGame
