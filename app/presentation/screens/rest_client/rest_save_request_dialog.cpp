#include "presentation/screens/rest_client/rest_save_request_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

RestSaveRequestDialog::RestSaveRequestDialog(QWidget *host, ApiWorkspaceProvider &store, const QString &tabName,
                                             const std::optional<QString> &sourceCollectionId, bool update, bool saveAsNew,
                                             std::function<QFuture<void>(const Choice &)> save)
    : CardDialog(host, 340, QStringLiteral("restSaveRequestDialog")), m_store(store), m_tabName(tabName), m_update(update),
      m_save(std::move(save)) {
    const auto &c = AppTheme::colors();
    setTitle(update ? QStringLiteral("save") : QStringLiteral("save_as"),
             update ? tr_("rest_update_request") : tr_("rest_save_as_new_request"), RestStyle::kAccent);
    setEnterConfirms(false);

    content()->addWidget(Kit::label(tr_("rest_request_name"), c.onSurfaceVariant, 12));
    m_name = new QLineEdit(saveAsNew ? tabName + QStringLiteral(" (copy)") : tabName);
    m_name->setObjectName(QStringLiteral("restSaveName"));
    m_name->setStyleSheet(RestStyle::fieldStyle());
    content()->addWidget(m_name);

    const QList<ApiCollection> collections = store.collections();
    if (sourceCollectionId)
        m_collectionId = sourceCollectionId;
    else if (!collections.isEmpty())
        m_collectionId = collections.first().id;
    if (collections.isEmpty()) {
        m_hint = Kit::paragraph(tr_("rest_create_collection_first"), c.onSurfaceVariant, 12);
        m_hint->setObjectName(QStringLiteral("restSaveNoCollection"));
        content()->addWidget(m_hint);
    } else {
        content()->addWidget(Kit::label(QStringLiteral("Collection"), c.onSurfaceVariant, 12));
        m_collections = new QComboBox;
        m_collections->setObjectName(QStringLiteral("restSaveCollection"));
        m_collections->setStyleSheet(RestStyle::comboStyle());
        for (const ApiCollection &col : collections) m_collections->addItem(col.name, col.id);
        if (m_collectionId) m_collections->setCurrentIndex(qMax(0, m_collections->findData(*m_collectionId)));
        connect(m_collections, &QComboBox::activated, this,
                [this](int index) { chooseCollection(m_collections->itemData(index).toString()); });
        content()->addWidget(m_collections);
        m_folderLabel = Kit::label(tr_("rest_folder_optional"), c.onSurfaceVariant, 12);
        content()->addWidget(m_folderLabel);
        m_folders = new QComboBox;
        m_folders->setObjectName(QStringLiteral("restSaveFolder"));
        m_folders->setStyleSheet(RestStyle::comboStyle());
        connect(m_folders, &QComboBox::activated, this, [this](int index) {
            const QVariant data = m_folders->itemData(index);
            m_folderId = data.isValid() && !data.toString().isEmpty() ? std::optional<QString>(data.toString()) : std::nullopt;
        });
        content()->addWidget(m_folders);
        fillFolders();
    }

    auto *cancel = Kit::textButton(tr_("rest_cancel"));
    cancel->setObjectName(QStringLiteral("restSaveCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_confirm = Kit::filledButton(RestStyle::kAccent, QString(), update ? tr_("rest_update") : tr_("rest_save"));
    m_confirm->setObjectName(QStringLiteral("restSaveConfirm"));
    m_confirm->setEnabled(m_collectionId.has_value());
    connect(m_confirm, &QPushButton::clicked, this, &RestSaveRequestDialog::confirm);
    actions()->addStretch(1);
    actions()->addWidget(cancel);
    actions()->addWidget(m_confirm);
    QTimer::singleShot(0, m_name, [f = m_name] {
        f->setFocus();
        f->selectAll();
    });
}

void RestSaveRequestDialog::chooseCollection(const QString &collectionId) {
    m_collectionId = collectionId;
    m_folderId.reset();
    if (m_collections) m_collections->setCurrentIndex(qMax(0, m_collections->findData(collectionId)));
    fillFolders();
    m_confirm->setEnabled(true);
}

void RestSaveRequestDialog::fillFolders() {
    if (!m_folders) return;
    m_folders->clear();
    const QList<ApiFolder> folders = m_collectionId ? m_store.foldersOf(*m_collectionId) : QList<ApiFolder>();
    m_folders->addItem(tr_("rest_root_collection"), QString());
    for (const ApiFolder &f : folders) m_folders->addItem(f.name, f.id);
    m_folders->setCurrentIndex(0);
    const bool any = !folders.isEmpty();
    m_folders->setVisible(any);
    m_folderLabel->setVisible(any);
}

void RestSaveRequestDialog::confirm() {
    if (!m_collectionId || m_saving) return;
    Choice choice;
    choice.name = m_name->text().trimmed();
    if (choice.name.isEmpty()) choice.name = m_tabName;
    choice.collectionId = *m_collectionId;
    choice.folderId = m_folderId;
    choice.update = m_update;
    m_saving = true;
    const QPointer<RestSaveRequestDialog> self(this);
    m_save(choice)
        .then(this,
              [self] {
                  if (self) self->close();
              })
        .onFailed(this, [self] {
            // The write failed: the dialog stays for another try.
            if (self) self->m_saving = false;
        });
}
