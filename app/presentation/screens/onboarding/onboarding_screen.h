#pragma once
// The three introduction pages of a first start, and the flag that remembers they were seen.
#include <QColor>
#include <QFuture>
#include <QList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPushButton;
class QVariantAnimation;

QFuture<bool> isOnboardingDone();
QFuture<void> markOnboardingDone();
// The settings' "see the introduction again": the next start shows the pages again.
QFuture<void> resetOnboarding();

struct OnboardFeature {
    QString icon;
    QColor color;
    QString label;
};

struct OnboardPage {
    QString imagePath;
    QString badge;
    QColor accent;
    QString title; // two lines, separated by "\n"
    QString description;
    QList<OnboardFeature> features;
};

class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(QWidget *parent = nullptr);

    static const QList<OnboardPage> &pages();
    static constexpr int kFadeMs = 300;
    static constexpr int kSlideMs = 400;
    static constexpr int kMaxContentWidth = 760;

    int currentIndex() const { return m_index; }
    bool isTransitioning() const { return m_transitioning; }
    // Width of each page dot as drawn now.
    QList<qreal> dotWidths() const;

    void next();
    void skip();

Q_SIGNALS:
    // The flag is written; the home shell takes over.
    void done();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fadeTo(qreal opacity, std::function<void()> then);
    void leave();
    void layoutPages();
    void applyPage();

    int m_index = 0;
    bool m_transitioning = false;
    bool m_leaving = false;
    bool m_systemDark = true;
    qreal m_slide = 0; // page offset, in pages
    QWidget *m_viewport;
    QWidget *m_strip;
    QList<QWidget *> m_pageWidgets;
    QGraphicsOpacityEffect *m_fade;
    QWidget *m_dots;
    QPushButton *m_skip;
    QPushButton *m_next;
    QVariantAnimation *m_dotAnim;
    int m_dotFrom = 0;
};
