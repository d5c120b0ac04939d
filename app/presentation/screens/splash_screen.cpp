#include "presentation/screens/splash_screen.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

SplashScreen::SplashScreen(NextBuilder next, QWidget *parent) : QWidget(parent), m_next(std::move(next)) {
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Wrenfold"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(28);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    QTimer::singleShot(600, this, [this] { Q_EMIT finished(m_next()); });
}
