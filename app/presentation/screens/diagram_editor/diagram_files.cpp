#include "presentation/screens/diagram_editor/diagram_files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/diagram/mermaid_diagram.h"
#include "platform/durable_file.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"
#include "presentation/screens/diagram_editor/diagram_image_export.h"
#include "presentation/screens/diagram_editor/diagram_svg.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/table_tool_support.h"

using diagram::Library;

namespace {

QString filesError(const std::exception &e) {
    if (const auto *app = dynamic_cast<const AppException *>(&e)) return app->message();
    return QString::fromLocal8Bit(e.what());
}

// The file's bytes as UTF-8 text; a read failure throws with its reason.
QString filesReadText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw AppException(file.errorString());
    return QString::fromUtf8(bytes);
}

} // namespace

bool DiagramOpenList::remove(const QString &name, QString *error) {
    Library lib = diagram::_readLibrary();
    const std::string key = name.toStdString();
    if (lib.members.contains(key)) {
        const Json value = lib.members[key];
        lib.members.erase(key);
        if (value.is_string()) m_deleted.append({name, QString::fromStdString(value.get<std::string>())});
        if (!diagram::writeLibrary(lib, error)) return false;
    }
    m_names.removeAll(name);
    return true;
}

DiagramFiles::DiagramFiles(DiagramEditorScreenState &state, std::unique_ptr<DiagramFileDialogs> dialogs, QWidget *parent)
    : QObject(nullptr), m_state(state), m_dialogs(std::move(dialogs)), m_parent(parent) {}

DiagramFiles::~DiagramFiles() = default;

QString DiagramFiles::withExtension(const QString &path, const QString &extension, const QStringList &keep) {
    const QString lower = path.toLower();
    for (const QString &k : keep)
        if (lower.endsWith(k)) return path;
    return path + extension;
}

void DiagramFiles::run(const QString &value) {
    static const QList<std::pair<const char *, void (DiagramFiles::*)()>> commands = {
        {"importmermaid", &DiagramFiles::_importMermaid}, {"importdrawio", &DiagramFiles::_importDrawio},
        {"openfile", &DiagramFiles::_openFromFile},       {"import", &DiagramFiles::_importJson},
        {"mermaid", &DiagramFiles::_exportMermaid},       {"drawio", &DiagramFiles::_exportDrawio},
        {"svg", &DiagramFiles::_exportSvg},               {"pdf", &DiagramFiles::_exportPdf},
        {"png", &DiagramFiles::_exportPng},               {"savefile", &DiagramFiles::_saveToFile},
        {"json", &DiagramFiles::_exportJson},
    };
    for (const auto &[name, command] : commands)
        if (value == QLatin1String(name)) return (this->*command)();
}

// ---- the library ----

void DiagramFiles::_saveAs(Answer done) {
    if (!done) done = [](bool) {};
    QPointer<DiagramFiles> self(this);
    auto save = [self, done](const QString &name) {
        if (!self || !self->alive()) return done(false);
        DiagramEditorScreenState &s = self->m_state;
        Library lib = diagram::_readLibrary();
        s.viewUpdate([&] { s.doc.name = name; });
        try {
            lib.members[name.toStdString()] = json::dump(s._toJson(true)).toStdString();
            QString error;
            if (!diagram::writeLibrary(lib, &error)) throw AppException(error);
        } catch (const std::exception &e) {
            self->snack(tr_("diag_save_failed") + QStringLiteral(": ") + filesError(e), true);
            return done(false);
        }
        s._autosave();
        self->snack(tr_("diag_saved") + QStringLiteral(": ") + name);
        done(true);
    };
    const QString current = m_state.doc.name;
    if (current != QLatin1String("Untitled") && !current.isEmpty()) return save(current);
    m_dialogs->askName(current == QLatin1String("Untitled") ? QString() : current, [save, done](std::optional<QString> name) {
        if (!name || name->trimmed().isEmpty()) return done(false);
        save(name->trimmed());
    });
}

QString DiagramFiles::discardText() const {
    return QStringLiteral("Diagram \"") + m_state.doc.name + QStringLiteral("\" (") + QString::number(m_state.doc.nodes.size()) +
           QStringLiteral(" node) ") + tr_("diag_maybe_unsaved_prompt");
}

void DiagramFiles::_confirmDiscardCurrent(Answer done) {
    if (m_state.doc.nodes.isEmpty()) return done(true);
    QPointer<DiagramFiles> self(this);
    m_dialogs->askDiscard(discardText(), [self, done](const QString &answer) {
        if (!self || !self->alive()) return done(false);
        if (answer == QLatin1String("save")) return self->_saveAs(done);
        done(answer == QLatin1String("discard"));
    });
}

void DiagramFiles::_newDiagram() {
    QPointer<DiagramFiles> self(this);
    _confirmDiscardCurrent([self](bool go) {
        if (!go || !self || !self->alive()) return;
        DiagramEditorScreenState &s = self->m_state;
        s._mutate([&s] {
            s.doc.nodes.clear();
            s.doc.edges.clear();
            s.selectedIds.clear();
            s.primaryId.reset();
            s.selectedEdgeId.reset();
            s.doc.name = QStringLiteral("Untitled");
            s.clearHistoryAndBlobs();
        });
    });
}

void DiagramFiles::loadOutside(const QString &text) {
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed) throw AppException(QStringLiteral("the text is not JSON"));
    if (!parsed->is_object()) throw AppException(QStringLiteral("the JSON is not an object"));
    m_state._mutate([&] { m_state._loadJson(*parsed); });
}

void DiagramFiles::_openDiagram() {
    const Library lib = diagram::_readLibrary();
    if (lib.members.empty()) return snack(tr_("diag_no_saved"), true);
    QStringList names;
    for (const auto &[key, value] : lib.members.items()) names.append(QString::fromStdString(key));
    auto list = std::make_shared<DiagramOpenList>(names);
    QPointer<DiagramFiles> self(this);
    m_dialogs->openList(list, [self, list](std::optional<QString> chosen) {
        if (!self || !self->alive()) return;
        const auto deleted = list->deleted();
        if (!deleted.isEmpty()) {
            const QString text = deleted.size() == 1 ? tr_("diag_deleted_single").arg(deleted.first().first)
                                                     : tr_("diag_deleted_many").arg(deleted.size());
            self->m_dialogs->stickySnack(text, tr_("diag_undo_delete"), [self, deleted] {
                if (!self) return;
                Library again = diagram::_readLibrary();
                QStringList restored;
                for (const auto &[name, value] : deleted) {
                    again.members[name.toStdString()] = value.toStdString();
                    restored.append(name);
                }
                QString error;
                if (!diagram::writeLibrary(again, &error))
                    return self->snack(tr_("diag_save_failed") + QStringLiteral(": ") + error, true);
                if (self->alive()) self->snack(tr_("diag_restored") + QStringLiteral(": ") + restored.join(QStringLiteral(", ")));
            });
        }
        if (!chosen) return;
        const QString name = *chosen;
        self->_confirmDiscardCurrent([self, name](bool go) {
            if (!go || !self || !self->alive()) return;
            try {
                const Library now = diagram::_readLibrary();
                const std::string key = name.toStdString();
                if (!now.members.contains(key)) throw AppException(QStringLiteral("the diagram is no longer in the library"));
                const Json &value = now.members[key];
                if (!value.is_string()) throw AppException(QStringLiteral("the saved entry is not a text"));
                self->loadOutside(QString::fromStdString(value.get<std::string>()));
            } catch (const std::exception &e) {
                return self->snack(tr_("diag_open_failed") + QStringLiteral(": ") + filesError(e), true);
            }
            self->snack(tr_("diag_opened") + QStringLiteral(": ") + name);
        });
    });
}

// ---- files ----

void DiagramFiles::saveAs(const QString &title, const QString &suggested, std::function<QString(const QString &)> finalPath,
                          std::function<QByteArray()> bytes, std::function<void(const QString &)> saved,
                          std::function<void(const QString &)> failed) {
    QPointer<DiagramFiles> self(this);
    table_tools::onSettled(
        this, FilePicker::saveFile(m_parent, title, {.startIn = suggested}),
        [self, finalPath, bytes, saved, failed](const std::optional<QString> &picked) {
            if (!self || !self->alive() || !picked || picked->isEmpty()) return;
            const QString path = finalPath(*picked);
            QString error;
            try {
                if (!DurableFile::write(path, bytes(), &error)) throw AppException(error);
            } catch (const std::exception &e) {
                return failed(filesError(e));
            }
            saved(path);
        },
        [self, failed](const QString &error) {
            if (self && self->alive() && error != QLatin1String("cancelled")) failed(error);
        });
}

void DiagramFiles::_saveToFile() {
    const QByteArray text = json::dump(m_state._toJson(true)).toUtf8();
    QPointer<DiagramFiles> self(this);
    saveAs(
        tr_("diag_save_file_title"), diagram::_baseName(m_state.doc.name) + QStringLiteral(".wrenfold-diagram.json"),
        [](const QString &p) { return p; }, [text] { return text; },
        [self](const QString &path) {
            self->snack(tr_("diag_file_saved") + QStringLiteral(": ") + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        },
        [self](const QString &error) { self->snack(tr_("diag_save_failed") + QStringLiteral(": ") + error, true); });
}

void DiagramFiles::_openFromFile() {
    QPointer<DiagramFiles> self(this);
    const auto failed = [self](const QString &error) {
        if (self && self->alive()) self->snack(tr_("diag_open_failed") + QStringLiteral(": ") + error, true);
    };
    table_tools::onSettled(
        this, FilePicker::openFile(m_parent, tr_("diag_open_file_title")),
        [self, failed](const std::optional<QString> &path) {
            if (!self || !self->alive() || !path || path->isEmpty()) return;
            QString text;
            try {
                text = filesReadText(*path);
            } catch (const std::exception &e) {
                return failed(filesError(e));
            }
            self->_confirmDiscardCurrent([self, text, failed](bool go) {
                if (!go || !self || !self->alive()) return;
                self->m_state._pushUndo();
                try {
                    self->loadOutside(text);
                } catch (const std::exception &e) {
                    return failed(filesError(e));
                }
                self->snack(tr_("diag_opened") + QStringLiteral(": ") + self->m_state.doc.name);
            });
        },
        [failed](const QString &error) {
            if (error != QLatin1String("cancelled")) failed(error);
        });
}

void DiagramFiles::_exportJson() {
    m_dialogs->setClipboard(json::dump(m_state._toJson(true)));
    snack(tr_("diag_json_copied"));
}

void DiagramFiles::_importJson() {
    const QString text = m_dialogs->clipboardText().value_or(QString()).trimmed();
    if (text.isEmpty()) return snack(tr_("diag_clipboard_empty"), true);
    try {
        loadOutside(text);
    } catch (const std::exception &e) {
        return snack(tr_("diag_json_invalid") + QStringLiteral(": ") + filesError(e), true);
    }
    snack(tr_("diag_json_imported"));
}

// ---- Mermaid ----

void DiagramFiles::_importMermaid() {
    QPointer<DiagramFiles> self(this);
    m_dialogs->askMermaid(m_dialogs->clipboardText().value_or(QString()), [self](std::optional<QString> text) {
        if (!self || !self->alive() || !text || mermaid::esTrim(*text).isEmpty()) return;
        std::shared_ptr<MermaidGraph> graph;
        try {
            graph = std::make_shared<MermaidGraph>(parseMermaid(*text));
        } catch (const MermaidParseException &e) {
            return self->snack(e.message(), true);
        } catch (const std::exception &e) {
            return self->snack(tr_("diag_mermaid_unreadable") + QStringLiteral(": ") + filesError(e), true);
        }
        self->_confirmDiscardCurrent([self, graph](bool go) {
            if (!go || !self || !self->alive()) return;
            DiagramEditorScreenState &s = self->m_state;
            diagram::applyMermaidImport(s, *graph);
            self->snack(tr_("diag_mermaid_imported") + QStringLiteral(": ") + QString::number(s.doc.nodes.size()) +
                        QStringLiteral(" node, ") + QString::number(s.doc.edges.size()) + QLatin1Char(' ') + tr_("diag_arrows"));
        });
    });
}

void DiagramFiles::_exportMermaid() {
    if (m_state.doc.nodes.isEmpty()) return snack(tr_("diag_empty"), true);
    const QString text = diagram::_toMermaid(m_state.doc);
    m_dialogs->setClipboard(text);
    QPointer<DiagramFiles> self(this);
    const QString suggested = diagram::_baseName(m_state.doc.name) + QStringLiteral(".mmd");
    m_dialogs->showMermaid(text, [self, text, suggested](bool save) {
        if (!save || !self || !self->alive()) return;
        self->saveAs(
            tr_("diag_save_mermaid"), suggested, [](const QString &p) { return withExtension(p, QStringLiteral(".mmd"), {QStringLiteral(".mmd")}); },
            [text] { return text.toUtf8(); }, [self](const QString &) { self->snack(tr_("diag_mermaid_saved")); },
            [self](const QString &error) { self->snack(tr_("diag_mermaid_save_failed") + QStringLiteral(": ") + error, true); });
    });
}

// ---- draw.io ----

void DiagramFiles::_exportDrawio() {
    const QByteArray xml = diagram::_toDrawioXml(m_state.doc).toUtf8();
    QPointer<DiagramFiles> self(this);
    saveAs(
        tr_("diag_save_drawio"), diagram::_baseName(m_state.doc.name) + QStringLiteral(".drawio"),
        [](const QString &p) { return withExtension(p, QStringLiteral(".drawio"), {QStringLiteral(".drawio"), QStringLiteral(".xml")}); },
        [xml] { return xml; }, [self](const QString &) { self->snack(tr_("diag_drawio_exported")); },
        [self](const QString &error) { self->snack(tr_("diag_drawio_export_failed") + QStringLiteral(": ") + error, true); });
}

void DiagramFiles::_importDrawio() {
    QPointer<DiagramFiles> self(this);
    const auto failed = [self](const QString &error) {
        if (self && self->alive()) self->snack(tr_("diag_drawio_import_failed") + QStringLiteral(": ") + error, true);
    };
    table_tools::onSettled(
        this, FilePicker::openFile(m_parent, tr_("diag_open_drawio_file")),
        [self, failed](const std::optional<QString> &path) {
            if (!self || !self->alive() || !path || path->isEmpty()) return;
            diagram::DrawioRead r;
            try {
                r = diagram::_loadDrawioXml(self->m_state, filesReadText(*path));
            } catch (const std::exception &e) {
                return failed(filesError(e));
            }
            if (r.nodes.isEmpty()) return self->snack(tr_("diag_no_shapes_in_file"), true);
            self->snack(tr_("diag_imported_from_drawio") + QStringLiteral(": ") + QString::number(r.nodes.size()) +
                        QStringLiteral(" node, ") + QString::number(r.edges.size()) + QLatin1Char(' ') + tr_("diag_arrows") +
                        QLatin1Char('.'));
        },
        [failed](const QString &error) {
            if (error != QLatin1String("cancelled")) failed(error);
        });
}

// ---- pictures ----

void DiagramFiles::_exportSvg() {
    if (m_state.doc.nodes.isEmpty()) return snack(tr_("diag_empty"), true);
    QPointer<DiagramFiles> self(this);
    const auto failed = [self](const QString &error) { self->snack(tr_("diag_svg_export_failed") + QStringLiteral(": ") + error, true); };
    QByteArray svg;
    try {
        svg = diagram::_toSvg(m_state.doc).toUtf8();
    } catch (const std::exception &e) {
        return failed(filesError(e));
    }
    saveAs(
        tr_("diag_save_svg"), diagram::_baseName(m_state.doc.name) + QStringLiteral(".svg"),
        [](const QString &p) { return withExtension(p, QStringLiteral(".svg"), {QStringLiteral(".svg")}); }, [svg] { return svg; },
        [self](const QString &) { self->snack(tr_("diag_svg_exported")); }, failed);
}

void DiagramFiles::_exportPng() {
    QPointer<DiagramFiles> self(this);
    const auto failed = [self](const QString &error) { self->snack(tr_("diag_png_export_failed") + QStringLiteral(": ") + error, true); };
    std::optional<QByteArray> png;
    try {
        png = diagram::_renderFullImage(m_state);
    } catch (const std::exception &e) {
        return failed(filesError(e));
    }
    if (!png) return snack(tr_("diag_empty"), true);
    saveAs(
        tr_("diag_save_png"), diagram::_baseName(m_state.doc.name) + QStringLiteral(".png"),
        [](const QString &p) { return withExtension(p, QStringLiteral(".png"), {QStringLiteral(".png")}); }, [bytes = *png] { return bytes; },
        [self](const QString &) { self->snack(tr_("diag_png_exported")); }, failed);
}

void DiagramFiles::_exportPdf() {
    QPointer<DiagramFiles> self(this);
    const auto failed = [self](const QString &error) { self->snack(tr_("diag_pdf_export_failed") + QStringLiteral(": ") + error, true); };
    QByteArray pdf;
    try {
        const std::optional<QImage> image = diagram::renderFullImage(m_state);
        if (!image) return snack(tr_("diag_empty"), true);
        pdf = diagram::pdfWithImage(*image);
    } catch (const std::exception &e) {
        return failed(filesError(e));
    }
    saveAs(
        tr_("diag_save_pdf"), diagram::_baseName(m_state.doc.name) + QStringLiteral(".pdf"),
        [](const QString &p) { return withExtension(p, QStringLiteral(".pdf"), {QStringLiteral(".pdf")}); }, [pdf] { return pdf; },
        [self](const QString &) { self->snack(tr_("diag_pdf_exported")); }, failed);
}
