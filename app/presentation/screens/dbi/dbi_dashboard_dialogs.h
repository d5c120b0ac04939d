#pragma once
// The dashboards screen's dialogs, each answered through a future: the one-field text prompt
// for names and titles, the worksheet picker of a new tile, and the dashboard filter editor.
//
// Object names: the prompt "dbiPromptDialog" with "dbiPromptField"; the picker
// "dbiPickDialog" with rows "dbiPickRow"; the filter editor "dbiGlobalFilterDialog" with
// "dbiGfField", the kind chips "dbiGfKindList" / "dbiGfKindRange", the texts "dbiGfValues",
// "dbiGfFrom", "dbiGfTo"; every dialog's buttons "dialogCancel" and "dialogConfirm".
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/dbi_dashboard.h"
#include "domain/models/dbi_models.h"
#include "presentation/widgets/card_dialog.h"

class QComboBox;
class QLineEdit;
class QWidget;
class _FilterChip;

namespace dbidash {

// A title and one field, focused at once; "Batal" answers nothing, "OK" or Enter the text as
// typed (callers trim).
class _TextPromptDialog : public CardDialog {
    Q_OBJECT
public:
    static QFuture<std::optional<QString>> ask(QWidget *host, const QString &title, const QString &label, const QString &initial);
    _TextPromptDialog(QWidget *host, const QString &title, const QString &label, const QString &initial);
    QLineEdit *field() const { return m_ctl; }

Q_SIGNALS:
    void answered(const std::optional<QString> &text);

private:
    QLineEdit *m_ctl;
};

// "Tambah worksheet": the saved worksheets newest first, "name" over "table · kind" (the table
// is "snapshot" for an in-memory worksheet); a row answers its worksheet, "Tutup" nothing.
class _PickWorksheetDialog : public CardDialog {
    Q_OBJECT
public:
    static QFuture<std::optional<DbiWorksheet>> ask(QWidget *host, const QList<DbiWorksheet> &worksheets);
    _PickWorksheetDialog(QWidget *host, const QList<DbiWorksheet> &worksheets);

Q_SIGNALS:
    void answered(const std::optional<DbiWorksheet> &worksheet);
};

// "Filter global" (adding) or "Ubah filter" (editing): a field, the kind and its texts.
// A stored kind other than a list or a date range opens as a list; the texts of all three
// fields are kept across kinds. "Terapkan" answers the new filter, or nothing without a field.
class _GlobalFilterDialog : public CardDialog {
    Q_OBJECT
public:
    static QFuture<std::optional<DbiGlobalFilter>> ask(QWidget *host, QStringList fields, const std::optional<DbiGlobalFilter> &editing);
    _GlobalFilterDialog(QWidget *host, QStringList fields, const std::optional<DbiGlobalFilter> &editing);

    // --- state, for tests ---
    const std::optional<QString> &chosenField() const { return _field; }
    DbiFilterKind kind() const { return _kind; }
    const QStringList &offered() const { return m_fields; }
    void setKind(DbiFilterKind kind);
    std::optional<DbiGlobalFilter> _apply() const;

Q_SIGNALS:
    void answered(const std::optional<DbiGlobalFilter> &filter);

private:
    void showKind();

    QStringList m_fields;
    std::optional<QString> _field;
    DbiFilterKind _kind = DbiFilterKind::inList;
    QComboBox *m_fieldBox = nullptr;
    _FilterChip *m_listChip = nullptr;
    _FilterChip *m_rangeChip = nullptr;
    QLineEdit *m_values = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QWidget *m_listBox = nullptr;
    QWidget *m_rangeBox = nullptr;
};

} // namespace dbidash
