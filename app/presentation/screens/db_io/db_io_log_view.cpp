#include "presentation/screens/db_io/db_io_log_view.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"

namespace {
const QColor kPanel(0x0D, 0x11, 0x17);
const QColor kLogRed(0xFF, 0x6B, 0x6B); // brighter than the accent red on the console's dark face
using AccentColors::kAmber;
using AccentColors::kGreen;
const QColor kGrey(0xE2, 0xE8, 0xF0);
const QColor kLight(0xE6, 0xED, 0xF3);
} // namespace

DbIoLogView::DbIoLogView(int height, Colours colours, QWidget *parent) : QPlainTextEdit(parent), m_colours(colours) {
    setObjectName(QStringLiteral("dbIoLog"));
    setMinimumWidth(0);
    setFixedHeight(height);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(AppTheme::monospaceFont(8.5));
    setStyleSheet(QStringLiteral("#dbIoLog { background: %1; color: %3; border: 1px solid %2; border-radius: 10px; "
                                 "padding: 8px; }")
                      .arg(AppTheme::css(kPanel), AppTheme::css(QColor(0x30, 0x36, 0x3D)), AppTheme::css(kLight)));
}

QColor DbIoLogView::colourOf(const QString &line, Colours colours) {
    if (colours == Colours::alerts)
        return line.startsWith(QStringLiteral("❌")) || line.startsWith(QStringLiteral("⚠")) ? kLogRed : kLight;
    if (line.startsWith(QStringLiteral("❌"))) return kLogRed;
    if (line.startsWith(QStringLiteral("✅"))) return kGreen;
    if (line.startsWith(QStringLiteral("⚠"))) return kAmber;
    return kGrey;
}

void DbIoLogView::append(const QString &line) {
    QTextCharFormat format;
    format.setForeground(colourOf(line, m_colours));
    // The view follows the newest line while it shows the end; scrolled up, it stays put.
    QScrollBar *bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!m_lines.isEmpty()) cursor.insertBlock();
    cursor.insertText(line, format);
    m_lines << line;
    if (follow) bar->setValue(bar->maximum());
}

DbIoStatusMark::DbIoStatusMark(const QColor &spinnerColour, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dbIoStatus"));
    setFixedSize(22, 22);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusySpinner(18, spinnerColour, this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(22, 22);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->hide();
    row->addWidget(m_spinner, 0, Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignCenter);
}

void DbIoStatusMark::setState(State state) {
    m_state = state;
    m_spinner->setVisible(state == State::running);
    m_icon->setVisible(state != State::running);
    const auto &c = AppTheme::colors();
    switch (state) {
    case State::running: break;
    case State::succeeded: Kit::setIcon(m_icon, QStringLiteral("check_circle"), kGreen, 22); break;
    case State::failed: Kit::setIcon(m_icon, QStringLiteral("error"), c.error, 22); break;
    case State::warning: Kit::setIcon(m_icon, QStringLiteral("warning"), c.error, 22); break;
    }
}
