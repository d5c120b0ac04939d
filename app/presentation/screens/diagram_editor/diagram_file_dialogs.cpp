// The widgets behind DiagramFileDialogs: the name dialog, the question before the diagram is
// replaced, the open list with its delete question, the two Mermaid dialogs and the message
// that stays until dismissed. Each is window-modal and answers once when it closes.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/diagram_editor/diagram_files.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

QDialog *fileDialogShell(QWidget *parent, const char *objectName, const QString &title, QVBoxLayout *&body) {
    auto *d = new QDialog(parent);
    d->setObjectName(QLatin1String(objectName));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(title);
    body = new QVBoxLayout(d);
    body->addWidget(Kit::label(title, AppTheme::colors().onSurface, Kit::pt(15), QFont::DemiBold, d));
    return d;
}

QHBoxLayout *fileDialogButtons(QVBoxLayout *body) {
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    body->addLayout(row);
    return row;
}

QPushButton *fileDialogButton(QDialog *d, QHBoxLayout *row, const QString &text, const char *objectName, bool filled,
                              std::optional<QColor> color = std::nullopt) {
    const auto &c = AppTheme::colors();
    QPushButton *b = filled ? Kit::filledButton(color.value_or(c.primary), QString(), text, d) : Kit::textButton(text, d);
    b->setObjectName(QLatin1String(objectName));
    b->setAutoDefault(false);
    if (!filled && color) b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(*color)));
    row->addWidget(b);
    return b;
}

QFont fileDialogMono() {
    QFont f(AppTheme::robotoMonoFamily());
    f.setPointSizeF(12);
    return f;
}

class WidgetFileDialogs : public DiagramFileDialogs {
public:
    explicit WidgetFileDialogs(QWidget *parent) : m_parent(parent) {}

    void askName(const QString &prefill, std::function<void(std::optional<QString>)> done) override {
        QVBoxLayout *v = nullptr;
        QDialog *d = fileDialogShell(m_parent, "diagramNameDialog", tr_("diag_save_diagram"), v);
        d->setMinimumWidth(380);
        auto *field = new QLineEdit(prefill, d);
        field->setObjectName(QStringLiteral("diagramNameField"));
        field->setPlaceholderText(tr_("diag_diagram_name"));
        v->addWidget(field);
        QHBoxLayout *row = fileDialogButtons(v);
        QObject::connect(fileDialogButton(d, row, tr_("diag_cancel"), "diagramNameCancel", false), &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(fileDialogButton(d, row, tr_("diag_save"), "diagramNameSave", true), &QPushButton::clicked, d, &QDialog::accept);
        QObject::connect(field, &QLineEdit::returnPressed, d, &QDialog::accept);
        QObject::connect(d, &QDialog::finished, d, [field, done](int r) {
            done(r == QDialog::Accepted ? std::optional<QString>(field->text().trimmed()) : std::nullopt);
        });
        d->open();
        field->setFocus();
    }

    void askDiscard(const QString &text, std::function<void(QString)> done) override {
        const auto &c = AppTheme::colors();
        QVBoxLayout *v = nullptr;
        QDialog *d = fileDialogShell(m_parent, "diagramDiscardDialog", tr_("diag_save_first_title"), v);
        d->setMinimumWidth(420);
        QLabel *body = Kit::label(text, c.onSurfaceVariant, Kit::pt(13), QFont::Normal, d);
        body->setWordWrap(true);
        v->addWidget(body);
        QHBoxLayout *row = fileDialogButtons(v);
        auto answer = std::make_shared<QString>(QStringLiteral("cancel"));
        const auto choose = [d, answer](const char *a) {
            return [d, answer, a] {
                *answer = QLatin1String(a);
                d->accept();
            };
        };
        QObject::connect(fileDialogButton(d, row, tr_("diag_cancel"), "diagramDiscardCancel", false), &QPushButton::clicked, d, choose("cancel"));
        QObject::connect(fileDialogButton(d, row, tr_("diag_discard"), "diagramDiscardDiscard", false, c.error), &QPushButton::clicked, d,
                         choose("discard"));
        QObject::connect(fileDialogButton(d, row, tr_("diag_save"), "diagramDiscardSave", true), &QPushButton::clicked, d, choose("save"));
        QObject::connect(d, &QDialog::finished, d, [answer, done](int) { done(*answer); });
        d->open();
    }

    void openList(std::shared_ptr<DiagramOpenList> list, std::function<void(std::optional<QString>)> done) override {
        const auto &c = AppTheme::colors();
        QVBoxLayout *v = nullptr;
        QDialog *d = fileDialogShell(m_parent, "diagramOpenDialog", tr_("diag_open_diagram"), v);
        d->setMinimumWidth(400);
        auto *scroll = new QScrollArea(d);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *holder = new QWidget(scroll);
        auto *rows = new QVBoxLayout(holder);
        rows->setContentsMargins(0, 0, 0, 0);
        scroll->setWidget(holder);
        scroll->setMinimumHeight(240);
        v->addWidget(scroll, 1);
        auto chosen = std::make_shared<std::optional<QString>>();
        auto rebuild = std::make_shared<std::function<void()>>();
        *rebuild = [=, &c] {
            Kit::clearLayout(rows);
            if (list->names().isEmpty()) {
                QLabel *none = Kit::label(tr_("diag_all_deleted"), c.onSurfaceVariant, Kit::pt(13), QFont::Normal, holder);
                none->setObjectName(QStringLiteral("diagramOpenNone"));
                rows->addWidget(none);
            }
            for (const QString &name : list->names()) {
                auto *line = new QWidget(holder);
                line->setObjectName(QStringLiteral("diagramOpenRow"));
                auto *h = new QHBoxLayout(line);
                h->setContentsMargins(4, 2, 4, 2);
                QPushButton *open = Kit::textButton(name, line);
                open->setObjectName(QStringLiteral("diagramOpenName"));
                Kit::setButtonIcon(open, QStringLiteral("account_tree"), c.primary);
                open->setStyleSheet(open->styleSheet() + QStringLiteral("QPushButton { text-align: left; padding-left: 8px; }"));
                QObject::connect(open, &QPushButton::clicked, d, [d, chosen, name] {
                    *chosen = name;
                    d->accept();
                });
                h->addWidget(open, 1);
                QPushButton *del = Kit::iconButton(QStringLiteral("delete"), c.error, tr_("diag_delete_tip"), 18, line);
                del->setObjectName(QStringLiteral("diagramOpenDelete"));
                QObject::connect(del, &QPushButton::clicked, d, [=] { confirmDelete(d, list, name, *rebuild); });
                h->addWidget(del);
                rows->addWidget(line);
            }
            rows->addStretch(1);
        };
        (*rebuild)();
        QHBoxLayout *row = fileDialogButtons(v);
        QObject::connect(fileDialogButton(d, row, tr_("diag_cancel"), "diagramOpenCancel", false), &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(d, &QDialog::finished, d, [chosen, done, rebuild](int) {
            *rebuild = nullptr; // the rows' closures hold the list, not the dialog
            done(*chosen);
        });
        d->open();
    }

    static void confirmDelete(QDialog *parent, std::shared_ptr<DiagramOpenList> list, const QString &name, std::function<void()> rebuild) {
        const auto &c = AppTheme::colors();
        QVBoxLayout *v = nullptr;
        QDialog *d = fileDialogShell(parent, "diagramDeleteDialog", tr_("diag_delete_title"), v);
        QLabel *text = Kit::label(QLatin1Char('"') + name + QStringLiteral("\" ") + tr_("diag_delete_text"), c.onSurfaceVariant, Kit::pt(13),
                                  QFont::Normal, d);
        text->setWordWrap(true);
        v->addWidget(text);
        QHBoxLayout *row = fileDialogButtons(v);
        QObject::connect(fileDialogButton(d, row, tr_("diag_cancel"), "diagramDeleteCancel", false), &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(fileDialogButton(d, row, tr_("diag_delete"), "diagramDeleteConfirm", true, c.error), &QPushButton::clicked, d,
                         &QDialog::accept);
        QObject::connect(d, &QDialog::finished, parent, [list, name, rebuild](int r) {
            if (r != QDialog::Accepted) return;
            list->remove(name);
            if (rebuild) rebuild();
        });
        d->open();
    }

    void askMermaid(const QString &prefill, std::function<void(std::optional<QString>)> done) override {
        QVBoxLayout *v = nullptr;
        QDialog *d = fileDialogShell(m_parent, "diagramMermaidImport", tr_("diag_mermaid_import_title"), v);
        auto *field = new QPlainTextEdit(prefill, d);
        field->setObjectName(QStringLiteral("diagramMermaidField"));
        field->setFont(fileDialogMono());
        field->setPlaceholderText(tr_("diag_mermaid_hint_1") + QLatin1Char('\n') + tr_("diag_mermaid_hint_2"));
        field->setFixedWidth(520);
        const double line = QFontMetricsF(field->font()).lineSpacing();
        field->setMinimumHeight(int(8 * line + 12));
        field->setMaximumHeight(int(14 * line + 12));
        v->addWidget(field);
        QHBoxLayout *row = fileDialogButtons(v);
        QObject::connect(fileDialogButton(d, row, tr_("diag_cancel"), "diagramMermaidCancel", false), &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(fileDialogButton(d, row, tr_("diag_mermaid_import"), "diagramMermaidImportButton", true), &QPushButton::clicked, d,
                         &QDialog::accept);
        QObject::connect(d, &QDialog::finished, d, [field, done](int r) {
            done(r == QDialog::Accepted ? std::optional<QString>(field->toPlainText()) : std::nullopt);
        });
        d->open();
        field->setFocus();
    }

    void showMermaid(const QString &text, std::function<void(bool)> done) override {
        QVBoxLayout *v = nullptr;
        QDialog *d = fileDialogShell(m_parent, "diagramMermaidExport", tr_("diag_mermaid_title"), v);
        auto *view = new QPlainTextEdit(text, d);
        view->setObjectName(QStringLiteral("diagramMermaidText"));
        view->setReadOnly(true);
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        view->setFont(fileDialogMono());
        view->setFixedWidth(520);
        view->setMinimumHeight(220);
        v->addWidget(view, 1);
        QHBoxLayout *row = fileDialogButtons(v);
        QObject::connect(fileDialogButton(d, row, tr_("diag_mermaid_close"), "diagramMermaidClose", false), &QPushButton::clicked, d, &QDialog::reject);
        QObject::connect(fileDialogButton(d, row, tr_("diag_mermaid_save"), "diagramMermaidSave", true), &QPushButton::clicked, d,
                         &QDialog::accept);
        QObject::connect(d, &QDialog::finished, d, [done](int r) { done(r == QDialog::Accepted); });
        d->open();
    }

    void stickySnack(const QString &text, const QString &action, std::function<void()> run) override {
        if (m_parent) FloatingMessage::show(m_parent, text, 0, std::nullopt, std::nullopt, FloatingMessage::Action{action, std::move(run)});
    }

    std::optional<QString> clipboardText() override {
        const QClipboard *cb = QGuiApplication::clipboard();
        return cb ? std::optional<QString>(cb->text()) : std::nullopt;
    }
    void setClipboard(const QString &text) override {
        if (QClipboard *cb = QGuiApplication::clipboard()) cb->setText(text);
    }

private:
    QPointer<QWidget> m_parent;
};

} // namespace

std::unique_ptr<DiagramFileDialogs> DiagramFileDialogs::widgets(QWidget *parent) { return std::make_unique<WidgetFileDialogs>(parent); }
