#include "presentation/screens/diagram_editor/diagram_label_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

DiagramLabelDialog::DiagramLabelDialog(QWidget *parent, const QString &title, const QString &text, const QString &hint, bool multiLine)
    : QDialog(parent), m_initial(text) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("diagramLabelDialog"));
    setWindowTitle(title);
    setMinimumWidth(380);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Kit::label(title, c.onSurface, Kit::pt(15), QFont::DemiBold, this));
    if (multiLine) {
        m_multi = new QPlainTextEdit(text, this);
        m_multi->setObjectName(QStringLiteral("diagramLabelField"));
        m_multi->setPlaceholderText(hint);
        m_multi->setMinimumHeight(110);
        m_multi->installEventFilter(this);
        v->addWidget(m_multi);
    } else {
        m_line = new QLineEdit(text, this);
        m_line->setObjectName(QStringLiteral("diagramLabelField"));
        m_line->setPlaceholderText(hint);
        connect(m_line, &QLineEdit::returnPressed, this, &QDialog::accept);
        v->addWidget(m_line);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = Kit::textButton(tr_("diag_cancel"), this);
    cancel->setObjectName(QStringLiteral("diagramLabelCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton *save = Kit::filledButton(c.primary, QString(), tr_("diag_save"), this);
    save->setObjectName(QStringLiteral("diagramLabelSave"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(save);
    v->addLayout(buttons);
    if (m_multi)
        m_multi->setFocus();
    else
        m_line->setFocus();
}

DiagramLabelDialog *DiagramLabelDialog::ask(QWidget *parent, const QString &title, const QString &text, const QString &hint,
                                            bool multiLine, Done done) {
    auto *d = new DiagramLabelDialog(parent, title, text, hint, multiLine);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QDialog::finished, d, [d, done = std::move(done)](int result) {
        if (done) done(result == QDialog::Accepted ? std::optional<QString>(d->text()) : std::nullopt);
    });
    d->open();
    return d;
}

QString DiagramLabelDialog::text() const { return m_multi ? m_multi->toPlainText() : m_line->text(); }

bool DiagramLabelDialog::eventFilter(QObject *watched, QEvent *event) {
    // Enter starts a new line in the node's text; Ctrl+Enter is the field's submit.
    if (watched == m_multi && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers().testFlag(Qt::ControlModifier)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
