#include "presentation/screens/rest_client/rest_add_request_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

RestAddRequestDialog::RestAddRequestDialog(QWidget *host, ApiWorkspaceProvider &store, const QString &collectionId)
    : CardDialog(host, 360, QStringLiteral("restAddRequestDialog")), m_store(store), m_collectionId(collectionId) {
    const auto &c = AppTheme::colors();
    setTitle(QString(), tr_("rest_new_request"));
    setEnterConfirms(false);
    m_method = new QComboBox;
    m_method->setObjectName(QStringLiteral("restAddRequestMethod"));
    m_method->setStyleSheet(RestStyle::comboStyle() + QStringLiteral("QComboBox { font-weight: bold; }"));
    for (const char *m : {"GET", "POST", "PUT", "PATCH", "DELETE"}) m_method->addItem(QString::fromLatin1(m));
    content()->addWidget(m_method);
    content()->addSpacing(8);
    content()->addWidget(Kit::label(tr_("rest_request_name_label"), c.onSurfaceVariant, 12));
    m_name = new QLineEdit(QStringLiteral("New Request"));
    m_name->setObjectName(QStringLiteral("restAddRequestName"));
    m_name->setStyleSheet(RestStyle::fieldStyle());
    m_name->addAction(MaterialIcons::icon(QStringLiteral("api"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    content()->addWidget(m_name);
    auto *cancel = Kit::textButton(tr_("rest_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_create = Kit::filledButton(RestStyle::kAccent, QString(), tr_("rest_create"));
    m_create->setObjectName(QStringLiteral("restAddRequestCreate"));
    m_create->setAutoDefault(false);
    connect(m_create, &QPushButton::clicked, this, &RestAddRequestDialog::create);
    actions()->addStretch(1);
    actions()->addWidget(cancel);
    actions()->addWidget(m_create);
    QTimer::singleShot(0, m_name, [f = m_name] { f->setFocus(); });
}

void RestAddRequestDialog::create() {
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) return;
    ApiWorkspaceProvider::SaveRequestArgs args;
    args.collectionId = m_collectionId;
    args.name = name;
    args.method = m_method->currentText();
    args.headers = QStringLiteral("{}");
    ApiWorkspaceProvider &store = m_store;
    close();
    store.saveRequest(args);
}
