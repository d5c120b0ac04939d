#include "presentation/screens/home_screen.h"

#include <QLabel>
#include <QVBoxLayout>

HomeScreen::HomeScreen(std::optional<QString> view, bool compact, std::optional<QString> profileId, QWidget *parent)
    : QWidget(parent), m_view(std::move(view)), m_compact(compact), m_profileId(std::move(profileId)) {
    setObjectName(QStringLiteral("homeScreen"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Wrenfold"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPointSize(22);
    f.setBold(true);
    title->setFont(f);
    layout->addStretch();
    layout->addWidget(title);
    auto *sub = new QLabel(m_view ? QStringLiteral("Home — %1").arg(*m_view) : QStringLiteral("Home"), this);
    sub->setAlignment(Qt::AlignCenter);
    layout->addWidget(sub);
    layout->addStretch();
}
