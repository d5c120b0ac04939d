#include "presentation/widgets/saved_profile_screen.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"

SavedProfileScreen::SavedProfileScreen(const QString &mainName, QWidget *parent) : QWidget(parent) {
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_main = new QWidget;
    m_main->setObjectName(mainName);
    m_main->installEventFilter(this);
    m_pages->addWidget(m_main);
}

QWidget *SavedProfileScreen::currentPage() const {
    QWidget *w = m_pages->currentWidget();
    return w == m_main ? nullptr : w;
}

void SavedProfileScreen::pushPage(QWidget *page) {
    if (!page) return;
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // Pages leave by their own back or close signal.
    const QMetaMethod pop = staticMetaObject.method(staticMetaObject.indexOfSlot("popPage()"));
    const QMetaObject *meta = page->metaObject();
    for (const char *sig : {"closed()", "backRequested()", "closeRequested()"}) {
        const int index = meta->indexOfSignal(sig);
        if (index >= 0) connect(page, meta->method(index), this, pop, Qt::QueuedConnection);
    }
}

void SavedProfileScreen::popPage() {
    QWidget *page = currentPage();
    if (!page) return;
    m_pages->setCurrentWidget(m_main);
    m_pages->removeWidget(page);
    page->deleteLater();
}

std::function<void()> SavedProfileScreen::popLater() {
    QPointer<SavedProfileScreen> self(this);
    return [self] {
        if (self) QMetaObject::invokeMethod(self, &SavedProfileScreen::popPage, Qt::QueuedConnection);
    };
}

QPushButton *SavedProfileScreen::makeAddButton(const QString &objectName) {
    m_add = new QPushButton(m_main);
    m_add->setObjectName(objectName);
    m_add->setCursor(Qt::PointingHandCursor);
    auto *shadow = new QGraphicsDropShadowEffect(m_add);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    m_add->setGraphicsEffect(shadow);
    return m_add;
}

void SavedProfileScreen::applyStyle() {
    // Setting style sheets sends style changes back here.
    if (m_restyling) return;
    m_restyling = true;
    m_dark = AppTheme::isDark();
    restyle();
    if (m_add) {
        const auto &c = AppTheme::colors();
        m_add->setIcon(MaterialIcons::icon(QStringLiteral("add"), c.onPrimaryContainer, 20));
        m_add->setIconSize(QSize(20, 20));
        m_add->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px; "
                           "padding: 14px 20px; font-weight: bold; font-size: 14px; } QPushButton:hover { background: %3; }")
                .arg(AppTheme::css(c.primaryContainer), AppTheme::css(c.onPrimaryContainer),
                     AppTheme::css(c.primaryContainer.darker(106))));
        m_add->setText(addText());
        placeAddButton();
    }
    m_restyling = false;
}

void SavedProfileScreen::placeAddButton() {
    if (!m_add) return;
    m_add->adjustSize();
    m_add->move(m_main->width() - m_add->width() - 24, m_main->height() - m_add->height() - 24);
    m_add->raise();
}

void SavedProfileScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (m_restyling || !AppTheme::asksRestyle(event, m_dark)) return;
    applyStyle();
    rebuild();
}

bool SavedProfileScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_main && event->type() == QEvent::Resize) placeAddButton();
    return QWidget::eventFilter(watched, event);
}
