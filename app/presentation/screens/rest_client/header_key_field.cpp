#include "presentation/screens/rest_client/header_key_field.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "domain/services/rest_client/rest_request_text.h"
#include "presentation/screens/rest_client/rest_tab_snapshot.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

HeaderKeyField::HeaderKeyField(FormRow &row, const QString &hint, std::function<void()> onChanged, QWidget *parent)
    : QLineEdit(row.keyCtrl->text(), parent), m_row(row), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("restHeaderKeyField"));
    setPlaceholderText(hint);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_row.key = text;
        m_row.keyCtrl->setText(text);
        if (m_onChanged) m_onChanged();
        openOverlay(text);
    });
}

HeaderKeyField::~HeaderKeyField() {
    closeOverlay();
}

QString HeaderKeyField::highlightedName() const {
    return m_overlay && m_shown.contains(text()) ? text() : QString();
}

void HeaderKeyField::openOverlay(const QString &query) {
    closeOverlay();
    m_shown = RestRequestText::headerSuggestions(query);
    if (m_shown.isEmpty() || !window()) return;
    const auto &c = AppTheme::colors();
    auto *frame = new QFrame(window());
    frame->setObjectName(QStringLiteral("restHeaderSuggestions"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#restHeaderSuggestions { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(css(c.surfaceContainerHigh), css(withOpacity(c.outlineVariant, 0.7))));
    auto *scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    const QString current = text();
    for (const QString &name : m_shown) {
        const bool exact = name == current;
        auto *line = Kit::label(name, exact ? c.primary : c.onSurface, Kit::pt(12), exact ? QFont::DemiBold : QFont::Normal, list);
        line->setObjectName(QStringLiteral("restHeaderSuggestion"));
        line->setContentsMargins(12, 9, 12, 9);
        line->setCursor(Qt::PointingHandCursor);
        line->setAutoFillBackground(false);
        line->setStyleSheet(exact ? QStringLiteral("QLabel { background: %1; }").arg(css(withOpacity(c.primaryContainer, 0.35)))
                                  : QStringLiteral("QLabel:hover { background: %1; }").arg(css(withOpacity(c.onSurface, 0.06))));
        line->setProperty("headerName", name);
        line->installEventFilter(this);
        col->addWidget(line);
    }
    scroll->setWidget(list);
    auto *outer = new QVBoxLayout(frame);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(scroll);
    const QSize content = list->sizeHint();
    frame->resize(qMin(kMaxWidth, qMax(width(), content.width() + 24)), qMin(kMaxHeight, content.height() + 2));
    frame->move(mapTo(window(), QPoint(0, height())));
    frame->installEventFilter(this);
    frame->show();
    frame->raise();
    m_overlay = frame;
}

void HeaderKeyField::closeOverlay() {
    if (!m_overlay) return;
    // Hidden now, deleted later: the close may come from a click inside the list.
    m_overlay->hide();
    m_overlay->deleteLater();
    m_overlay = nullptr;
}

void HeaderKeyField::choose(const QString &name) {
    m_row.key = name;
    m_row.keyCtrl->setText(name);
    setText(name);
    if (m_onChanged) m_onChanged();
    m_overlayHovered = false;
    closeOverlay();
}

void HeaderKeyField::mousePressEvent(QMouseEvent *event) {
    QLineEdit::mousePressEvent(event);
    openOverlay(text());
}

void HeaderKeyField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    if (!m_overlayHovered) closeOverlay();
}

bool HeaderKeyField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_overlay) {
        if (event->type() == QEvent::Enter) m_overlayHovered = true;
        if (event->type() == QEvent::Leave) m_overlayHovered = false;
    } else if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QString name = watched->property("headerName").toString();
        if (!name.isEmpty()) {
            choose(name);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}
