#include "presentation/screens/shell/lazy_screen.h"

#include <QTimer>
#include <QVBoxLayout>

LazyScreen::LazyScreen(std::function<QWidget *()> build, QWidget *parent) : QWidget(parent), m_build(std::move(build)) {
    setObjectName(QStringLiteral("lazyScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    QTimer::singleShot(0, this, [this] {
        if (!m_build) return;
        m_child = m_build();
        m_build = {};
        if (!m_child) return;
        layout()->addWidget(m_child);
        if (m_child->metaObject()->indexOfSignal("backRequested()") >= 0)
            connect(m_child, SIGNAL(backRequested()), this, SIGNAL(backRequested()));
    });
}
