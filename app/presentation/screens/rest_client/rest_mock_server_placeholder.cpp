#include "presentation/screens/rest_client/rest_mock_server_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/label.h"

RestMockServerPlaceholder::RestMockServerPlaceholder(const QList<ApiRequest> &requests, const QList<SavedResponse> &responses,
                                                     const QString &collectionName, QWidget *parent)
    : QWidget(parent), m_requests(requests), m_responses(responses), m_name(collectionName) {
    setObjectName(QStringLiteral("restMockServerPlaceholder"));
    const auto &c = AppTheme::colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(8);
    v->addWidget(Kit::label(QStringLiteral("Mock Server — ") + collectionName, c.onSurface, 18, QFont::Bold));
    v->addWidget(Kit::paragraph(QStringLiteral("The mock server is not available yet. Its routes would be:"), c.onSurfaceVariant, 13));
    for (const ApiRequest &r : requests) {
        auto *line = Kit::label(r.method.toUpper() + QStringLiteral("  ") + r.url, RestStyle::methodColor(r.method.toUpper()), 12);
        line->setFont(AppTheme::monospaceFont(10));
        v->addWidget(line);
    }
    v->addStretch(1);
}
