#pragma once
// What every AI model drop-down shares (the settings sheet, the AI chat's settings, the prompt
// engineer, the code editor's AI panel): its values, their labels, what a choice does, and the
// dialog in which the user adds, picks and removes model ids the built-in lists lack. Every
// change goes through AiAssistantProvider::updateConfig, so it is saved at once and every
// screen sees it; the dialog follows the store's active kind while it is open.
#include <QDialog>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/ai_provider_config.h"

class AiAssistantProvider;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The drop-down entry that opens the custom-model dialog.
inline const QString kAiAddCustomModel = QStringLiteral("__ai_add_custom_model__");

// availableModels, then the add-custom-model entry.
QStringList aiModelDropdownValues(const AiProviderConfig &config);
QString aiModelLabel(const QString &value);
// The drop-down filled with aiModelDropdownValues (the add-custom entry bold in `accent`) and
// `current` selected, without emitting a choice.
void fillAiModelDropdown(QComboBox *box, const AiProviderConfig &config, const QColor &accent, const QString &current);
// The part after the last "/", "＋ Custom" for the add-custom-model entry.
QString aiModelShortLabel(const QString &value);
// No value: nothing; the add-custom-model entry: the dialog (completes when it closes); any
// other value becomes the active kind's model.
QFuture<void> onAiModelChanged(QWidget *context, AiAssistantProvider &store, const std::optional<QString> &value);
QFuture<void> showAiCustomModelDialog(QWidget *context, AiAssistantProvider &store);

class AiCustomModelDialog : public QDialog {
    Q_OBJECT
public:
    AiCustomModelDialog(AiAssistantProvider &store, QWidget *parent = nullptr);

    QLineEdit *idField() const { return m_field; }
    QString errorText() const;
    // The "Tambah" button and Enter in the field.
    void add();
    void pick(const QString &id);
    void removeModel(const QString &id);

private:
    void rebuild();

    AiAssistantProvider &m_store;
    QLabel *m_glyph = nullptr;
    QLabel *m_kindName = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_addButton = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_listBox = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};
