// The Markdown editor's export sheet and its actions (file exports, PDF, print, Copy HTML).
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "presentation/screens/markdown/markdown_converters.h"
#include "presentation/screens/markdown/markdown_pdf.h"
#include "presentation/screens/markdown/markdown_viewer_screen.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/table_tool_support.h"
#include "utils/ecma_regexp.h"

namespace mdview {

QString exportBaseName(const QString &name) {
    EcmaRegExp::Flags flags;
    flags.ignoreCase = true;
    static const auto rx = EcmaRegExp::compile(QStringLiteral("\\.(md|markdown|txt)$"), flags).expression;
    const EcmaRegExp::MatchList m = rx->allMatches(name);
    if (m.ranges.isEmpty()) return name;
    return name.left(m.ranges.last().start);
}

QString exportPath(const QString &chosen, const QString &extension) {
    const QString suffix = QLatin1Char('.') + extension;
    return chosen.toLower().endsWith(suffix.toLower()) ? chosen : chosen + suffix;
}

} // namespace mdview

namespace {

const QColor kMdExportAccent(0x6366F1);

// A button whose size is its row's: a plain QPushButton ignores the layout it holds.
class MdExportTile : public QPushButton {
public:
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

QWidget *MarkdownViewerScreen::_exportTile(const QString &icon, const QString &title, const QString &description,
                                           const QString &name, std::function<void()> action, QWidget *sheet) {
    const auto &c = AppTheme::colors();
    auto *tile = new MdExportTile;
    tile->setObjectName(name);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setStyleSheet(QStringLiteral("QPushButton#%1 { background: transparent; border: none; border-radius: 10px; }"
                                       " QPushButton#%1:hover { background: %2; }")
                            .arg(name, AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(14);
    auto *box = Kit::iconTile(icon, kMdExportAccent, 18, 34, 8, nullptr, AppTheme::withAlpha(kMdExportAccent, 0.12));
    row->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    QFont titleFont(AppTheme::bodyFamily());
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    QFont descFont(AppTheme::bodyFamily());
    descFont.setPixelSize(11);
    auto *t = Kit::label(title, c.onSurface, titleFont);
    auto *d = Kit::label(description, c.onSurfaceVariant, descFont);
    for (QLabel *l : {t, d}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    texts->addWidget(d);
    row->addLayout(texts, 1);
    QPointer<QWidget> guard(sheet);
    connect(tile, &QPushButton::clicked, this, [guard, action] {
        if (guard) guard->close();
        action(); // the sheet is gone; the action does not hold it
    });
    return tile;
}

void MarkdownViewerScreen::_showExportMenu() {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(720, 4000), 0.9, 18);
    sheet->setObjectName(QStringLiteral("mdExportSheet"));
    sheet->setFitContent(true);
    sheet->body()->setObjectName(QStringLiteral("mdExportSheetBody"));
    sheet->body()->setStyleSheet(
        QStringLiteral("#mdExportSheetBody { background: %1; border-top-left-radius: 18px; border-top-right-radius: 18px; }").arg(c.dark ? QStringLiteral("#161B22") : QStringLiteral("#FFFFFF")));
    auto *layout = sheet->bodyLayout();
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(16, 16, 16, 8);
    heading->setSpacing(10);
    heading->addWidget(Kit::iconLabel(QStringLiteral("ios_share"), kMdExportAccent, 20));
    QFont headingFont(AppTheme::labelFamily());
    headingFont.setPixelSize(16);
    headingFont.setWeight(QFont::Bold);
    auto *title = Kit::label(tr_("mdview_export_document"), c.onSurface, headingFont);
    title->setObjectName(QStringLiteral("mdExportHeading"));
    heading->addWidget(title, 1);
    layout->addLayout(heading);

    QPointer<MarkdownViewerScreen> self(this);
    auto later = [self](void (MarkdownViewerScreen::*run)()) {
        return [self, run] {
            if (self) (self->*run)();
        };
    };
    layout->addWidget(_exportTile(QStringLiteral("picture_as_pdf"), QStringLiteral("PDF"), QStringLiteral("Dokumen PDF berformat"),
                                  QStringLiteral("mdExportPdf"), later(&MarkdownViewerScreen::_exportPdf), sheet));
    layout->addWidget(_exportTile(QStringLiteral("print"), QStringLiteral("Print"), QStringLiteral("Cetak / pratinjau cetak"),
                                  QStringLiteral("mdExportPrint"), later(&MarkdownViewerScreen::_printDoc), sheet));
    layout->addWidget(_exportTile(QStringLiteral("code"), QStringLiteral("HTML"), tr_("mdview_html_desc"), QStringLiteral("mdExportHtml"),
                                  [self] {
                                      if (self)
                                          self->_exportFile(QStringLiteral("html"),
                                                            mdview::MarkdownToHtml::convertFull(self->m_editCtrl->text(), self->m_doc.name));
                                  },
                                  sheet));
    layout->addWidget(_exportTile(QStringLiteral("description"), QStringLiteral("Plain Text"), tr_("mdview_plain_text_desc"),
                                  QStringLiteral("mdExportText"),
                                  [self] {
                                      if (self)
                                          self->_exportFile(QStringLiteral("txt"), mdview::MarkdownToHtml::stripMarkdown(self->m_editCtrl->text()));
                                  },
                                  sheet));
    layout->addWidget(_exportTile(QStringLiteral("article"), QStringLiteral("RTF"), tr_("mdview_rtf_desc"), QStringLiteral("mdExportRtf"),
                                  [self] {
                                      if (self) self->_exportFile(QStringLiteral("rtf"), mdview::MarkdownToRtf::convert(self->m_editCtrl->text()));
                                  },
                                  sheet));
    layout->addWidget(_exportTile(QStringLiteral("content_paste"), QStringLiteral("Copy HTML"), tr_("mdview_copy_html_desc"),
                                  QStringLiteral("mdExportCopyHtml"), later(&MarkdownViewerScreen::_copyHtml), sheet));
    layout->addSpacing(12);
    sheet->open();
}

void MarkdownViewerScreen::_exportFile(const QString &extension, const QString &content) {
    FilePicker::Options o;
    o.startIn = mdview::exportBaseName(m_doc.name) + QLatin1Char('.') + extension;
    auto failed = [this](const QString &error) { _snack(tr_("mdview_export_failed") + QStringLiteral(": ") + error); };
    table_tools::onSettled(
        this, FilePicker::saveFile(this, QStringLiteral("Export ") + extension.toUpper(), o),
        [this, extension, content, failed](const std::optional<QString> &chosen) {
            if (!chosen || chosen->isEmpty()) return;
            const QString path = mdview::exportPath(*chosen, extension);
            QString error;
            if (!DurableFile::write(path, content.toUtf8(), &error)) return failed(error);
            _snack(tr_("mdview_exported") + QStringLiteral(": ") + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), true);
        },
        failed);
}

void MarkdownViewerScreen::_exportPdf() {
    // No share sheet here: a save dialog in the documents folder takes its place.
    QString error;
    const QByteArray bytes = mdview::MarkdownToPdf::toPdf(mdview::MarkdownToPdf::build(m_editCtrl->text(), m_doc.name), &error);
    auto failed = [this](const QString &message) { _snack(tr_("mdview_export_failed") + QStringLiteral(": ") + message); };
    if (bytes.isEmpty()) return failed(error);
    FilePicker::Options o;
    const QString folder = AppPaths::documents();
    const QString name = mdview::exportBaseName(m_doc.name) + QStringLiteral(".pdf");
    o.startIn = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    o.filter = QStringLiteral("PDF (*.pdf)");
    table_tools::onSettled(
        this, FilePicker::saveFile(this, QStringLiteral("Export PDF"), o),
        [bytes, failed](const std::optional<QString> &chosen) {
            if (!chosen || chosen->isEmpty()) return;
            QString writeError;
            if (!DurableFile::write(*chosen, bytes, &writeError)) failed(writeError);
        },
        failed);
}

bool MarkdownViewerScreen::printOnto(QPagedPaintDevice *device) {
    QString error;
    if (mdview::MarkdownToPdf::paint(mdview::MarkdownToPdf::build(m_editCtrl->text(), m_doc.name), device, &error)) return true;
    _snack(tr_("mdview_export_failed") + QStringLiteral(": ") + error);
    return false;
}

void MarkdownViewerScreen::_printDoc() {
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setDocName(m_doc.name);
    auto *dialog = new QPrintPreviewDialog(printer, this);
    dialog->setObjectName(QStringLiteral("mdPrintPreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    connect(dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printOnto(p); });
    dialog->open();
}

void MarkdownViewerScreen::_copyHtml() {
    const QString html = mdview::MarkdownToHtml::convert(m_editCtrl->text());
    auto *mime = new QMimeData;
    mime->setText(html);
    mime->setHtml(html);
    QApplication::clipboard()->setMimeData(mime);
    _snack(tr_("mdview_html_copied"), true);
}
