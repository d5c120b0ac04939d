#include "presentation/screens/load_tester/load_tester_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "domain/services/load_tester/postman_import.h"
#include "domain/services/load_tester/report_files.h"
#include "domain/services/load_tester/scenario_export.h"
#include "platform/durable_file.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QString ltText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QFont ltMonospace(int pixels) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixels);
    return f;
}

void ltNotify(QWidget *anchor, const std::shared_ptr<LoadTesterScreenState> &state, const QString &text, int ms) {
    if (anchor && state->shown()) FloatingMessage::show(anchor, text, ms, LoadTesterColors::kSuccess);
}

QPushButton *ltCloseIcon(CardDialog *dialog, QHBoxLayout *titleRow) {
    auto *close = Kit::iconButton(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, ltText("loadtest_close"));
    close->setObjectName(QStringLiteral("dialogCloseIcon"));
    titleRow->addWidget(close, 0, Qt::AlignTop);
    QObject::connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    return close;
}

QPlainTextEdit *ltCodeBox(const QString &objectName) {
    const auto &c = AppTheme::colors();
    auto *box = new QPlainTextEdit;
    box->setObjectName(objectName);
    box->setFont(ltMonospace(12));
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px; }")
                           .arg(css(c.surfaceContainerLow), css(c.onSurface), css(withOpacity(c.outlineVariant, 0.8))));
    return box;
}

QRect ltCapped(QRect r, const QRect &area, int maxWidth, int maxHeight) {
    const int w = qMin(r.width(), maxWidth), h = qMin(r.height(), maxHeight);
    return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
}

class LoadTesterCardDialogs final : public LoadTesterDialogs {
public:
    void _showReportExport(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state,
                           std::shared_ptr<const loadtest::RunReport> report) override {
        if (!report) return;
        _TextExportDialog::Options o;
        o.objectName = QStringLiteral("reportExportDialog");
        o.icon = QStringLiteral("download");
        o.title = QStringLiteral("Export report");
        o.copied = QStringLiteral("copied to clipboard");
        for (const loadtest::ReportFormat &f : loadtest::reportFormats()) o.formats << _TextExportDialog::Format{f.label, f.fileName, {}};
        o.text = [report](const QString &label) { return loadtest::reportText(label, *report); };
        QPointer<QWidget> anchor(parent);
        std::weak_ptr<LoadTesterScreenState> weak = state;
        o.save = [anchor, weak](const QString &fileName, const QString &text) {
            if (const auto st = weak.lock(); st && anchor) _saveReportFile(anchor, st, fileName, text);
        };
        (new _TextExportDialog(parent, state, std::move(o)))->open();
    }

    void _showExport(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state) override {
        const loadtest::ProjectPtr app = state->selectedProject();
        if (!app) return;
        _TextExportDialog::Options o;
        o.objectName = QStringLiteral("scenarioExportDialog");
        o.icon = QStringLiteral("share");
        o.title = ltText("loadtest_export_scenario") + QStringLiteral(" — ") + loadtest::appLabel(*app);
        for (const loadtest::ExportFormat &f : loadtest::exportFormats())
            o.formats << _TextExportDialog::Format{
                f.label, f.fileName, f.label == QLatin1String("cURL") ? ltText("loadtest_requires") + QStringLiteral(": curl + jq") : QString()};
        std::weak_ptr<LoadTesterScreenState> weak = state;
        o.text = [weak, app](const QString &label) {
            const auto st = weak.lock();
            return st ? loadtest::exportText(label, *app, st->_iterations, st->_concurrency) : QString();
        };
        o.showFileName = true;
        o.copied = ltText("loadtest_copied_clipboard");
        o.maxWidth = 740;
        o.maxHeight = 660;
        (new _TextExportDialog(parent, state, std::move(o)))->open();
    }

    void _showImport(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state) override {
        (new _PostmanImportDialog(parent, state))->open();
    }
};

} // namespace

std::unique_ptr<LoadTesterDialogs> makeLoadTesterDialogs() { return std::make_unique<LoadTesterCardDialogs>(); }

void _saveReportFile(QWidget *parent, const std::shared_ptr<LoadTesterScreenState> &state, const QString &fileName,
                     const QString &text) {
    QPointer<QWidget> anchor(parent);
    const auto failed = [state](const QString &why) {
        if (state->shown()) state->_showError(QStringLiteral("Save failed: ") + why);
    };
    FilePicker::saveFile(parent, QStringLiteral("Save ") + fileName, {QString(), fileName})
        .then(parent,
              [anchor, state, text, failed](const std::optional<QString> &path) {
                  if (!path) return;
                  QString error;
                  if (!DurableFile::write(*path, text.toUtf8(), &error)) return failed(error);
                  ltNotify(anchor, state, QStringLiteral("Saved: ") + *path, 2000);
              })
        .onFailed(parent, [failed](const AppException &e) { failed(e.message()); })
        .onFailed(parent, [failed](const std::exception &e) { failed(QString::fromUtf8(e.what())); });
}

_TextExportDialog::_TextExportDialog(QWidget *host, const std::shared_ptr<LoadTesterScreenState> &state, Options options)
    : CardDialog(host, options.maxWidth, options.objectName), m_state(state), m_options(std::move(options)) {
    const auto &c = AppTheme::colors();
    m_chosen = m_options.formats.value(0).label;
    QHBoxLayout *title = setTitle(m_options.icon, QString(), LoadTesterColors::kAccent);
    // One line cut with an ellipsis: the app's name may be long.
    if (auto *plain = findChild<QLabel *>(QStringLiteral("dialogTitle"))) plain->hide();
    auto *elided = Kit::styled(new ElidedLabel(m_options.title), c.onSurface, Kit::pt(12.5), 700);
    elided->setObjectName(QStringLiteral("exportTitle"));
    title->insertWidget(title->count(), elided, 1);
    ltCloseIcon(this, title);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const Format &f : m_options.formats) {
        auto *chip = new _FilterChip(f.label, LoadTesterColors::kAccent);
        chip->setObjectName(QStringLiteral("formatChip_") + f.label);
        connect(chip, &QAbstractButton::clicked, this, [this, label = f.label] { choose(label); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch();
    content()->addLayout(chips);

    if (m_options.showFileName) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(QStringLiteral("description"), c.onSurfaceVariant, 16));
        m_fileName = Kit::label(QString(), c.onSurfaceVariant, ltMonospace(12));
        m_fileName->setObjectName(QStringLiteral("exportFileName"));
        row->addWidget(m_fileName, 1);
        content()->addLayout(row);
    }

    m_preview = ltCodeBox(QStringLiteral("exportPreview"));
    m_preview->setReadOnly(true);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setMinimumHeight(320);
    content()->addWidget(m_preview, 1);

    auto *close = Kit::textButton(ltText("loadtest_close"));
    close->setObjectName(QStringLiteral("exportClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *copy = Kit::filledButton(LoadTesterColors::kAccent, QStringLiteral("content_copy"), ltText("loadtest_copy"));
    copy->setObjectName(QStringLiteral("exportCopy"));
    connect(copy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(shownText());
        ltNotify(parentWidget(), m_state, m_chosen + QLatin1Char(' ') + m_options.copied, 1300);
    });
    actions()->addWidget(close);
    actions()->addWidget(copy);
    if (m_options.save) {
        auto *save = Kit::filledButton(LoadTesterColors::kAccent, QStringLiteral("save"), QStringLiteral("Save file"));
        save->setObjectName(QStringLiteral("exportSave"));
        connect(save, &QPushButton::clicked, this, [this] {
            for (const Format &f : m_options.formats)
                if (f.label == m_chosen) m_options.save(f.fileName, shownText());
        });
        actions()->addWidget(save);
    }
    redraw();
}

void _TextExportDialog::choose(const QString &label) {
    if (label == m_chosen) return;
    m_chosen = label;
    redraw();
}

QString _TextExportDialog::shownText() const { return m_options.text(m_chosen); }

void _TextExportDialog::redraw() {
    for (_FilterChip *chip : m_chips) chip->setSelected(chip->objectName() == QStringLiteral("formatChip_") + m_chosen);
    for (const Format &f : m_options.formats)
        if (f.label == m_chosen && m_fileName)
            m_fileName->setText(f.note.isEmpty() ? f.fileName : f.fileName + QStringLiteral("   ") + f.note);
    m_preview->setPlainText(shownText());
}

QRect _TextExportDialog::panelGeometry(const QRect &area) const {
    return ltCapped(CardDialog::panelGeometry(area), area, m_options.maxWidth, m_options.maxHeight);
}

_PostmanImportDialog::_PostmanImportDialog(QWidget *host, const std::shared_ptr<LoadTesterScreenState> &state)
    : CardDialog(host, 680, QStringLiteral("postmanImportDialog")), m_state(state), m_host(host) {
    const auto &c = AppTheme::colors();
    ltCloseIcon(this, setTitle(QStringLiteral("download"), ltText("loadtest_import_from_postman"), LoadTesterColors::kAccent));
    // The accent marks the icon; the title reads in the text colour, as in the export dialogs.
    if (auto *title = findChild<QLabel *>(QStringLiteral("dialogTitle"))) Kit::setTextColor(title, c.onSurface);
    content()->addWidget(Kit::paragraph(ltText("loadtest_import_desc"), c.onSurfaceVariant, Kit::pt(9.5)));
    auto *paste = Kit::outlinedButton(LoadTesterColors::kAccent, QStringLiteral("content_paste"), ltText("loadtest_paste_clipboard"));
    paste->setObjectName(QStringLiteral("importPaste"));
    connect(paste, &QPushButton::clicked, this, &_PostmanImportDialog::paste);
    content()->addWidget(paste, 0, Qt::AlignLeft);

    m_field = ltCodeBox(QStringLiteral("importField"));
    m_field->setStyleSheet(m_field->styleSheet().replace(css(c.surfaceContainerLow), css(c.inputFill)));
    m_field->setPlaceholderText(QStringLiteral("{ \"info\": { \"name\": \"...\", \"schema\": \"...v2.1.0...\" }, \"item\": [ ... ] }"));
    // 10 to 14 lines tall; longer texts scroll.
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    const int chrome = 2 * (int(m_field->document()->documentMargin()) + 8);
    m_field->setMinimumHeight(10 * line + chrome);
    m_field->setMaximumHeight(14 * line + chrome);
    content()->addWidget(m_field);

    m_error = Kit::paragraph(QString(), c.error, Kit::pt(9.5));
    m_error->setObjectName(QStringLiteral("importError"));
    m_error->hide();
    content()->addWidget(m_error);

    auto *close = Kit::textButton(ltText("loadtest_close"));
    close->setObjectName(QStringLiteral("importClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *confirm = Kit::filledButton(LoadTesterColors::kAccent, QStringLiteral("check"), QStringLiteral("Import"));
    confirm->setObjectName(QStringLiteral("importConfirm"));
    connect(confirm, &QPushButton::clicked, this, &_PostmanImportDialog::import);
    actions()->addWidget(close);
    actions()->addWidget(confirm);
    // Enter belongs to the field.
    setEnterConfirms(false);
}

void _PostmanImportDialog::paste() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    m_field->setPlainText(text);
    setError(QString());
}

void _PostmanImportDialog::import() {
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty()) return setError(ltText("loadtest_paste_first"));
    loadtest::ProjectPtr app;
    try {
        app = loadtest::_parsePostman(text);
    } catch (const AppException &e) {
        return setError(ltText("loadtest_failed") + QStringLiteral(": ") + e.message());
    }
    int steps = 0;
    for (const auto &g : app->groups) steps += int(g->steps.size());
    m_state->_projects.append(app);
    m_state->_selected = int(m_state->_projects.size()) - 1;
    m_state->_scope = QStringLiteral("app");
    m_state->requestRedraw();
    const QPointer<QWidget> host(m_host);
    const auto state = m_state;
    close();
    // The word request stays singular for any count.
    ltNotify(host, state,
           QStringLiteral("Import \"") + app->name.text() + QStringLiteral("\" — ") + QString::number(steps) + QStringLiteral(" request. ") +
               ltText("loadtest_dont_forget_save"),
           2000);
}

QString _PostmanImportDialog::errorText() const { return m_error->text(); }

void _PostmanImportDialog::setError(const QString &text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QRect _PostmanImportDialog::panelGeometry(const QRect &area) const { return ltCapped(CardDialog::panelGeometry(area), area, 680, area.height()); }
