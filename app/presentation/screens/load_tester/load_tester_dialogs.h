#pragma once
// The load tester's exchange dialogs over a parent widget: the report files (JSON, CSV,
// Markdown), the scenario exports (k6, Artillery, cURL, Postman) and the Postman import. The
// screen reaches them through LoadTesterDialogs, so its tests can put their own in place.
//
// The export dialogs make their text anew from the current app, settings or report at every
// draw and cache nothing. Copy puts the shown text on the clipboard with a green notice while
// the screen is shown. A report file is saved through FilePicker and DurableFile: a failed save
// leaves no partly written file and puts "Save failed: " + the reason in the screen's error
// box, the dialog staying open. The import appends the app, selects it and sets the scope to
// "app"; nothing is stored until the user saves.
#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "presentation/widgets/card_dialog.h"

class LoadTesterScreenState;
class QLabel;
class QPlainTextEdit;
class _FilterChip;
namespace loadtest {
class RunReport;
}

namespace LoadTesterColors {
inline const QColor kAccent = QColor::fromRgba(0xFFEF4444);
inline const QColor kSuccess = QColor::fromRgba(0xFF10B981);
} // namespace LoadTesterColors

class LoadTesterDialogs {
public:
    virtual ~LoadTesterDialogs() = default;
    virtual void _showReportExport(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state,
                                   std::shared_ptr<const loadtest::RunReport> report) = 0;
    virtual void _showExport(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state) = 0;
    virtual void _showImport(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state) = 0;
};
// The card dialogs below.
std::unique_ptr<LoadTesterDialogs> makeLoadTesterDialogs();

// Asks for a place (titled "Save " + fileName) and writes the text there as UTF-8; a cancel
// does nothing.
void _saveReportFile(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state, const QString &fileName,
                     const QString &text);

// A dialog of format chips over a preview of the chosen format's text, with Copy and,
// optionally, "Save file". Object names: "formatChip_<label>", "exportPreview", "exportFileName",
// "exportCopy", "exportSave", "exportClose".
class _TextExportDialog : public CardDialog {
    Q_OBJECT
public:
    struct Format {
        QString label;
        QString fileName;
        QString note; // after the file name, for a format that needs tools
    };
    struct Options {
        QString objectName, icon, title;
        QList<Format> formats;
        std::function<QString(const QString &label)> text;
        bool showFileName = false;
        QString copied; // after the label in the notice of Copy
        std::function<void(const QString &fileName, const QString &text)> save; // no Save button when empty
        int maxWidth = 760, maxHeight = 680;
    };
    _TextExportDialog(QWidget *host, const std::shared_ptr<LoadTesterScreenState> &state, Options options);
    QString chosen() const { return m_chosen; }
    void choose(const QString &label);
    QString shownText() const;

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    void redraw();

    std::shared_ptr<LoadTesterScreenState> m_state;
    Options m_options;
    QString m_chosen;
    QList<_FilterChip *> m_chips;
    QLabel *m_fileName = nullptr;
    QPlainTextEdit *m_preview = nullptr;
};

// Paste a collection, Import. Object names: "importField", "importPaste", "importError",
// "importConfirm", "importClose".
class _PostmanImportDialog : public CardDialog {
    Q_OBJECT
public:
    _PostmanImportDialog(QWidget *host, const std::shared_ptr<LoadTesterScreenState> &state);
    void paste();
    void import();
    QString errorText() const;

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    void setError(const QString &text);

    std::shared_ptr<LoadTesterScreenState> m_state;
    QWidget *m_host;
    QPlainTextEdit *m_field;
    QLabel *m_error;
};
