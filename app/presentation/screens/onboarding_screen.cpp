#include "presentation/screens/onboarding_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kOnboardingDone = QStringLiteral("onboarding_done_v1");
}

QFuture<bool> isOnboardingDone() { return async::ready(Preferences::instance().getBool(kOnboardingDone, false)); }

void markOnboardingDone() { Preferences::instance().setBool(kOnboardingDone, true); }

OnboardingScreen::OnboardingScreen(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *label = new QLabel(QStringLiteral("Wrenfold"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto *start = new QPushButton(QStringLiteral("Start"), this);
    layout->addWidget(start, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(start, &QPushButton::clicked, this, [this] {
        markOnboardingDone();
        Q_EMIT done();
    });
}
