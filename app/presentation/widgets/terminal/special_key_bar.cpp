#include "presentation/widgets/terminal/special_key_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "presentation/widgets/kit/flow_layout.h"

namespace SpecialKeys {

namespace {
struct KeyDef {
    const char *label;
    QByteArray bytes; // empty: the key has an action of its own (Ctrl, Paste, Hide)
};
const QList<KeyDef> &defs() {
    static const QList<KeyDef> all{
        {"Ctrl", {}},
        {"Esc", "\x1b"},
        {"Tab", "\t"},
        {"C-c", "\x03"},
        {"⌫", "\x7f"},
        {"C-d", "\x04"},
        {"C-z", "\x1a"},
        {"DEL", "\x1b[3~"},
        {"↑", "\x1b[A"},
        {"↓", "\x1b[B"},
        {"←", "\x1b[D"},
        {"→", "\x1b[C"},
        {"PgUp", "\x1b[5~"},
        {"PgDn", "\x1b[6~"},
        {"|", "|"},
        {"~", "~"},
        {"/", "/"},
        {"-", "-"},
        {"Paste", {}},
        {"Hide", {}},
    };
    return all;
}
} // namespace

const QStringList &labels() {
    static const QStringList all = [] {
        QStringList out;
        for (const auto &d : defs()) out << QString::fromUtf8(d.label);
        return out;
    }();
    return all;
}

Tap tap(const QString &label, bool &ctrlLatched) {
    if (label == QLatin1String("Hide")) return {Tap::Action::hide, {}};
    if (label == QLatin1String("Ctrl")) {
        ctrlLatched = !ctrlLatched;
        return {};
    }
    if (ctrlLatched) {
        ctrlLatched = false;
        const QString upper = label.toUpper();
        const char16_t c = upper.isEmpty() ? 0 : upper.at(0).unicode();
        if (c >= 65 && c <= 95) return {Tap::Action::send, QByteArray(1, char(c - 64))};
        return {};
    }
    if (label == QLatin1String("Paste")) return {Tap::Action::paste, {}};
    for (const auto &d : defs())
        if (label == QString::fromUtf8(d.label)) return {Tap::Action::send, d.bytes};
    return {Tap::Action::send, label.toUtf8()};
}

} // namespace SpecialKeys

namespace {
struct KeyLook {
    QColor fill, border, text;
};
KeyLook lookOf(const QString &label, bool latched) {
    const auto &c = AppTheme::colors();
    const QColor white(Qt::white);
    if (label == QLatin1String("Ctrl"))
        return latched ? KeyLook{c.primary, Qt::transparent, c.onPrimary}
                       : KeyLook{AppTheme::withOpacity(c.primaryContainer, 0.45), AppTheme::withOpacity(c.primary, 0.55), c.primary};
    if (label == QLatin1String("Hide")) return {AppTheme::withOpacity(QColor(0x6366F1), 0.18), AppTheme::withOpacity(QColor(0x6366F1), 0.45), QColor(0xA5B4FC)};
    if (label == QLatin1String("Paste")) return {AppTheme::withOpacity(QColor(0x10B981), 0.15), AppTheme::withOpacity(QColor(0x10B981), 0.40), QColor(0x10B981)};
    if (label.startsWith(QLatin1String("C-"))) return {AppTheme::withOpacity(QColor(0xF59E0B), 0.15), AppTheme::withOpacity(QColor(0xF59E0B), 0.30), QColor(0xF59E0B)};
    if (label == QStringLiteral("⌫") || label == QLatin1String("DEL"))
        return {AppTheme::withOpacity(QColor(0xEF4444), 0.15), AppTheme::withOpacity(QColor(0xEF4444), 0.30), QColor(0xEF4444)};
    return {QColor(0x262638), AppTheme::withOpacity(white, 0.12), AppTheme::withOpacity(white, 0.70)};
}
} // namespace

SpecialKeyBar::SpecialKeyBar(SshTerminalSession *session, QWidget *focusTarget, QWidget *parent)
    : QWidget(parent), m_focusTarget(focusTarget) {
    QPointer<SshTerminalSession> guarded(session);
    m_send = [guarded](const QByteArray &bytes) {
        if (guarded) guarded->writeToShell(bytes);
    };
    build(Look::wrapping);
}

SpecialKeyBar::SpecialKeyBar(Send send, QWidget *focusTarget, Look look, QWidget *parent)
    : QWidget(parent), m_send(std::move(send)), m_focusTarget(focusTarget) {
    build(look);
}

void SpecialKeyBar::build(Look look) {
    setObjectName(QStringLiteral("specialKeyBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#specialKeyBar { background: #13131F; }"));
    QWidget *row = this;
    QLayout *h = nullptr;
    if (look == Look::wrapping) {
        // The keys wrap onto more rows where the pane is too narrow for one (at 900 pixels and
        // below), so none is cut off; one row is kHeight high.
        auto *flow = new FlowLayout(row, 4);
        flow->setContentsMargins(8, 6, 8, 6);
        h = flow;
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        // One row; a narrow window scrolls it sideways.
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("specialKeyScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                             " QScrollBar:horizontal { height: 4px; background: transparent; }"
                                             " QScrollBar::handle:horizontal { background: rgba(255,255,255,40); border-radius: 2px; }"));
        row = new QWidget(scroll);
        row->setObjectName(QStringLiteral("specialKeyRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(4);
        h = line;
        scroll->setWidget(row);
        outer->addWidget(scroll);
        setFixedHeight(kHeight + 4);
    }
    for (const QString &label : SpecialKeys::labels()) {
        auto *b = new QPushButton(label, row);
        b->setObjectName(QStringLiteral("specialKey"));
        b->setProperty("keyLabel", label);
        b->setFocusPolicy(Qt::NoFocus); // the terminal keeps the keyboard
        b->setCursor(Qt::PointingHandCursor);
        QFont f(QStringLiteral("monospace"));
        f.setStyleHint(QFont::Monospace);
        f.setPointSizeF(label == QLatin1String("Paste") ? 9 : 10);
        const bool bold = label == QLatin1String("Ctrl") || label == QLatin1String("Paste") || label.startsWith(QLatin1String("C-"));
        f.setWeight(bold ? QFont::Bold : QFont::Medium);
        b->setFont(f);
        if (label == QLatin1String("Hide")) {
            b->setIcon(MaterialIcons::icon(QStringLiteral("keyboard_hide"), QColor(0xA5B4FC), 13));
            b->setIconSize(QSize(13, 13));
        }
        connect(b, &QPushButton::clicked, this, [this, label] { onKey(label); });
        h->addWidget(b);
        m_buttons.insert(label, b);
    }
    if (auto *line = qobject_cast<QHBoxLayout *>(h)) line->addStretch(1);
    restyle();
}

void SpecialKeyBar::restyle() {
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const KeyLook look = lookOf(it.key(), m_ctrlLatched);
        it.value()->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 0.8px solid %3; border-radius: 7px;"
                                                 " padding: 0 10px; min-height: 24px; }")
                                      .arg(AppTheme::css(look.fill), AppTheme::css(look.text), AppTheme::css(look.border)));
    }
}

void SpecialKeyBar::onKey(const QString &label) {
    const bool wasLatched = m_ctrlLatched;
    const SpecialKeys::Tap t = SpecialKeys::tap(label, m_ctrlLatched);
    if (wasLatched != m_ctrlLatched) restyle();
    switch (t.action) {
    case SpecialKeys::Tap::Action::hide:
        QGuiApplication::inputMethod()->hide();
        if (m_focusTarget) m_focusTarget->setFocus(Qt::OtherFocusReason);
        return;
    case SpecialKeys::Tap::Action::paste: {
        const QString text = QGuiApplication::clipboard()->text();
        sendRaw(text.toUtf8());
        return;
    }
    case SpecialKeys::Tap::Action::send: sendRaw(t.bytes); return;
    case SpecialKeys::Tap::Action::none: sendRaw({}); return;
    }
}

void SpecialKeyBar::sendRaw(const QByteArray &bytes) {
    if (m_send && !bytes.isEmpty()) m_send(bytes);
    if (m_focusTarget) m_focusTarget->setFocus(Qt::OtherFocusReason);
}
