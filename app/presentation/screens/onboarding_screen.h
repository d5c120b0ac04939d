#pragma once
// Onboarding flag helpers; the screen itself is minimal until the onboarding pages land.
#include <QFuture>
#include <QWidget>

QFuture<bool> isOnboardingDone();
void markOnboardingDone();

class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(QWidget *parent = nullptr);

Q_SIGNALS:
    void done();
};
