#pragma once
// The AI chat's provider settings, shown under its header: one chip per provider kind (which
// has a key, which is active) and the key editor of the active kind: the key (masked unless
// the eye shows it), the model, save, and a connection test that saves first. Every store
// change redraws it; switching the kind starts the editor afresh (AiKeyEditorModel).
#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>

#include "domain/models/ai_provider_config.h"

class AiAssistantProvider;
class AiKeyEditorModel;
class BusySpinner;
class ElidedLabel;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

// One provider kind: its glyph, short name and key status; the active one in its accent.
class ProviderChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 150;
    ProviderChip(AiProviderType type, QWidget *parent = nullptr);

    AiProviderType type() const { return m_type; }
    // "Google" for "Google Gemini": the display name up to its first blank.
    static QString shortName(AiProviderType type);
    void setState(bool active, bool hasKey);
    bool isActive() const { return m_active; }
    QString statusText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AiProviderType m_type;
    bool m_active = false;
    bool m_hasKey = false;
    qreal m_look = 0; // 0 the plain look, 1 the active one
    QVariantAnimation *m_animation;
};

class AiApiKeyEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSavedMs = 2000;
    explicit AiApiKeyEditor(AiAssistantProvider &store, QWidget *parent = nullptr);

    AiKeyEditorModel *model() const { return m_model; }
    QLineEdit *keyField() const { return m_field; }
    QComboBox *modelDropdown() const { return m_models; }
    QString resultText() const;
    void save();
    void test();

Q_SIGNALS:
    void saved();
    void tested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void restart();
    void applyColors();
    void refreshConfig();
    void refreshState();

    AiAssistantProvider &m_store;
    AiKeyEditorModel *m_model;
    QLabel *m_title = nullptr;
    QComboBox *m_models = nullptr;
    QLineEdit *m_field = nullptr;
    QAction *m_eye = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_test = nullptr;
    BusySpinner *m_spinner = nullptr;
    ElidedLabel *m_result = nullptr;
};

class AiSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit AiSettingsPanel(AiAssistantProvider &store, QWidget *parent = nullptr);

    const QList<ProviderChip *> &chips() const { return m_chips; }
    ProviderChip *chip(AiProviderType type) const;
    AiApiKeyEditor *editor() const { return m_editor; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    AiAssistantProvider &m_store;
    QLabel *m_heading = nullptr;
    QList<ProviderChip *> m_chips;
    AiApiKeyEditor *m_editor = nullptr;
};
