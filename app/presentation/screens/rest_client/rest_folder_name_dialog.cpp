#include "presentation/screens/rest_client/rest_folder_name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

RestFolderNameDialog::RestFolderNameDialog(QWidget *host, const QString &title, const QString &confirmLabel,
                                           const QString &initialName, const QString &fieldLabel,
                                           std::function<void(const QString &)> submit)
    : CardDialog(host, 360, QStringLiteral("restFolderNameDialog")), m_submit(std::move(submit)) {
    const auto &c = AppTheme::colors();
    setTitle(QString(), title);
    content()->addWidget(Kit::label(fieldLabel.isEmpty() ? tr_("rest_folder_name") : fieldLabel, c.onSurfaceVariant, 12));
    m_field = new QLineEdit(initialName);
    m_field->setObjectName(QStringLiteral("restNameField"));
    m_field->setStyleSheet(RestStyle::fieldStyle());
    content()->addWidget(m_field);
    auto *cancel = Kit::textButton(tr_("rest_cancel"));
    cancel->setObjectName(QStringLiteral("restNameCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_confirm = Kit::filledButton(RestStyle::kAccent, QString(), confirmLabel);
    m_confirm->setObjectName(QStringLiteral("restNameConfirm"));
    // Enter goes through the field, so a blank name keeps the dialog open there too.
    setEnterConfirms(false);
    connect(m_confirm, &QPushButton::clicked, this, &RestFolderNameDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &RestFolderNameDialog::submit);
    actions()->addStretch(1);
    actions()->addWidget(cancel);
    actions()->addWidget(m_confirm);
    QTimer::singleShot(0, m_field, [f = m_field] { f->setFocus(); });
}

void RestFolderNameDialog::submit() {
    const QString name = m_field->text().trimmed();
    if (name.isEmpty()) return;
    const auto run = m_submit;
    close();
    if (run) run(name);
}
