#pragma once
// Pieces the games share: the state colours, a colour blend for their fades, the countdown ring
// and a best score or progress kept as one integer preference entry.
#include <QColor>
#include <QString>
#include <QWidget>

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

} // namespace QuizGame
