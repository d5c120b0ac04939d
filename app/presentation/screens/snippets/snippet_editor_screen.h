#pragma once
// Creates a snippet (no snippet given) or changes one: title, type, code, category,
// description and tags, with a live preview of the code. Save checks title and code (trimmed),
// hands the result to SnippetProvider (add, or the edited copy to update) and closes the page
// with backRequested(); a failed write shows the failure and leaves the form as typed with
// Save enabled again. The fields show the stored texts, also for a built-in snippet.
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/snippet.h"
#include "presentation/widgets/unsaved_changes.h"

class BusySpinner;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SnippetChip;
class SnippetProvider;

class SnippetEditorScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit SnippetEditorScreen(std::optional<Snippet> snippet, QWidget *parent = nullptr);
    ~SnippetEditorScreen() override;

    // Pieces between commas, trimmed, empty ones dropped; order, case, repeats and "#" kept.
    static QStringList parsedTags(const QString &text);

    bool isEdit() const { return m_snippet.has_value(); }
    bool isSaving() const { return m_saving; }
    SnippetType snippetType() const { return m_type; }
    SnippetCategory category() const { return m_category; }
    void setSnippetType(SnippetType type);
    void setCategory(SnippetCategory category);

    void save();
    // Leaves the page; a form that differs from what it opened with asks first.
    void close();

    // The form as typed, when it differs from what it opened with (or last saved).
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Fields {
        QString title, code, description, tags;
        bool operator==(const Fields &) const = default;
    };
    // Checks and writes the form; true once the store took it.
    QFuture<bool> write();
    void buildUi(const Fields &fields);
    Fields fields() const;
    void refreshPickers();
    void refreshPreview();
    void fitCodeHeight();
    void setSaving(bool saving);
    void showError(const QString &message);

    SnippetProvider &m_store;
    std::optional<Snippet> m_snippet;
    SnippetType m_type = SnippetType::sql;
    SnippetCategory m_category = SnippetCategory::other;
    bool m_saving = false;
    Fields m_opened; // what the form opened with, or last saved
    SnippetType m_openedType = SnippetType::sql;
    SnippetCategory m_openedCategory = SnippetCategory::other;
    bool m_dark = false;
    bool m_queued = false;

    QWidget *m_root = nullptr;
    QPushButton *m_saveButton = nullptr;
    BusySpinner *m_spinner = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_code = nullptr;
    QPlainTextEdit *m_desc = nullptr;
    QLineEdit *m_tags = nullptr;
    QLabel *m_codeCaption = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_sshNote = nullptr;
    QWidget *m_categoryChips = nullptr;
    QList<SnippetChip *> m_typeChips;
    QList<SnippetChip *> m_categoryChipList;
};
