#include "presentation/screens/rest_client/rest_split_area.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/draggable_divider.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_auth_section.h"
#include "presentation/screens/rest_client/rest_request_sections.h"
#include "presentation/screens/rest_client/rest_request_strip.h"
#include "presentation/screens/rest_client/rest_response_pane.h"

RestSplitArea::RestSplitArea(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restSplitArea"));
    m_strip = new RestRequestStrip(state, this);
    m_request = new QWidget(this);
    m_request->setObjectName(QStringLiteral("restRequestPane"));
    auto *requestLayout = new QVBoxLayout(m_request);
    requestLayout->setContentsMargins(0, 0, 0, 0);
    m_divider = new DraggableDivider(AppTheme::isDark(), [this](double dy) {
        m_state.dragSplit(dy, RestClientState::splitHeights(m_state.splitRatio, height()).available);
    }, this);
    m_response = new RestResponsePane(state, this);
    refresh();
}

QWidget *RestSplitArea::buildRequestTabContent() {
    const QString &key = m_state.activeTab().reqTab;
    auto *content = new QWidget(m_request);
    content->setObjectName(QStringLiteral("restSection_") + key);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    if (key == QLatin1String("params"))
        layout->addWidget(new RestParamsSection(m_state, content));
    else if (key == QLatin1String("headers"))
        layout->addWidget(new RestHeadersSection(m_state, content));
    else if (key == QLatin1String("body"))
        layout->addWidget(new RestBodySection(m_state, content));
    else if (key == QLatin1String("auth"))
        layout->addWidget(new RestAuthSection(m_state, content));
    return content;
}

void RestSplitArea::refresh() {
    m_strip->refresh();
    const TabSnapshot &tab = m_state.activeTab();
    const QString key = tab.id + QLatin1Char('|') + tab.reqTab + QLatin1Char('|') + tab.rawSubType + QLatin1Char('|') +
                        QString::number(AppTheme::isDark()) + QLatin1Char('|') + QString::number(m_state.sectionRevision);
    if (key != m_contentKey || !m_content) {
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_contentKey = key;
        m_content = buildRequestTabContent();
        m_request->layout()->addWidget(m_content);
        m_content->show();
    }
    m_divider->setDark(AppTheme::isDark());
    m_response->refresh();
    place();
}

void RestSplitArea::place() {
    const auto heights = RestClientState::splitHeights(m_state.splitRatio, height());
    int y = 0;
    m_strip->setGeometry(0, y, width(), RestClientState::kStripHeight);
    y += RestClientState::kStripHeight;
    m_request->setGeometry(0, y, width(), heights.request);
    y += heights.request;
    m_divider->setGeometry(0, y, width(), DraggableDivider::kHeight);
    y += DraggableDivider::kHeight;
    m_response->setGeometry(0, y, width(), qMax(0, height() - y));
}

void RestSplitArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}
