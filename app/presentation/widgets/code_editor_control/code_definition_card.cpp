#include "presentation/widgets/code_editor_control/code_definition_card.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/code_editor_control/code_editor_surface.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

struct CardPalette {
    QColor background, border, name, secondary;
};

CardPalette cardPalette(bool dark) {
    if (dark) return {QColor(0xFF1C2128), QColor(0xFF30363D), QColor(0xFFE6EDF3), QColor(0xFF8B949E)};
    return {QColor(0xFFFFFFFF), QColor(0xFFD0D7DE), QColor(0xFF1F2328), QColor(0xFF6B7280)};
}

// The first two lines of `text` wrapped anywhere at `width`, the second cut with an ellipsis
// when more follows.
QStringList twoLines(const QString &text, const QFont &font, int width, QPaintDevice *device) {
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 3; line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();
    QStringList out;
    if (lines.isEmpty()) return out;
    out << text.mid(lines[0].textStart(), lines[0].textLength());
    if (lines.size() >= 2) {
        const QString rest = text.mid(lines[1].textStart());
        out << QFontMetrics(font, device).elidedText(rest, Qt::ElideRight, width);
    }
    return out;
}

// One declaration: "file.php:12" in the accent, then its line of source.
class DefinitionRow : public QWidget {
public:
    DefinitionRow(const CodeSymbol &symbol, const CardPalette &palette, const QColor &accent, QWidget *parent)
        : QWidget(parent), m_symbol(symbol), m_palette(palette), m_accent(accent) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(heightFor(CodeDefinitionCard::kWidth));
    }
    std::function<void()> onClick;

    int heightFor(int width) const {
        const int lines = int(twoLines(m_symbol.signature, codeEditorFont(11), width - 24, parentWidget()).size());
        return 7 + 16 + 2 + qMax(1, lines) * 15 + 7;
    }
    QSize sizeHint() const override { return {CodeDefinitionCard::kWidth, heightFor(CodeDefinitionCard::kWidth)}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        if (underMouse()) p.fillRect(rect(), AppTheme::withAlpha(m_accent, 0.08));
        const int w = width() - 24;
        p.setFont(Kit::bodyFont(11, QFont::DemiBold));
        p.setPen(m_accent);
        p.drawText(
            QRect(12, 7, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
            p.fontMetrics().elidedText(QStringLiteral("%1:%2").arg(m_symbol.fileName()).arg(m_symbol.line), Qt::ElideMiddle, w));
        const QFont code = codeEditorFont(11);
        p.setFont(code);
        p.setPen(m_palette.name);
        int y = 7 + 16 + 2;
        for (const QString &line : twoLines(m_symbol.signature, code, w, this)) {
            p.drawText(QRect(12, y, w, 15), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 15;
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onClick) onClick();
        event->accept();
    }

private:
    CodeSymbol m_symbol;
    CardPalette m_palette;
    QColor m_accent;
};

} // namespace

QString CodeDefinitionCard::badgeText(CodeSymbolKind kind) {
    switch (kind) {
    case CodeSymbolKind::function: return QStringLiteral("function");
    case CodeSymbolKind::method: return QStringLiteral("method");
    case CodeSymbolKind::klass: return QStringLiteral("class");
    case CodeSymbolKind::interface: return QStringLiteral("interface");
    case CodeSymbolKind::enumeration: return QStringLiteral("enum");
    case CodeSymbolKind::variable: return QStringLiteral("variable");
    case CodeSymbolKind::constant: return QStringLiteral("const");
    case CodeSymbolKind::type: return QStringLiteral("type");
    }
    return {};
}

CodeDefinitionCard::CodeDefinitionCard(const QList<CodeSymbol> &results, bool isDark, const QColor &accent, QWidget *window)
    : QFrame(window) {
    const CardPalette pal = cardPalette(isDark);
    setObjectName(QStringLiteral("codeDefinitionCard"));
    setStyleSheet(QStringLiteral("#codeDefinitionCard { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 "#codeDefinitionCard QScrollArea, #codeDefinitionCard QScrollArea > QWidget > QWidget"
                                 " { background: transparent; border: none; }")
                      .arg(AppTheme::css(pal.background), AppTheme::css(pal.border)));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, isDark ? 110 : 45));
    setGraphicsEffect(shadow);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 10, 12, 8);
    headerRow->setSpacing(8);
    const CodeSymbol &first = results.first();
    Kit::BadgeLook look;
    look.background = AppTheme::withAlpha(accent, 0.15);
    look.radius = 4;
    auto *badge = Kit::badge(badgeText(first.kind), accent, 11, QFont::DemiBold, look, header);
    badge->setObjectName(QStringLiteral("codeDefinitionBadge"));
    headerRow->addWidget(badge);
    auto *name = Kit::styled(new ElidedLabel(first.qualifiedName(), header), pal.name, 13, QFont::DemiBold);
    name->setObjectName(QStringLiteral("codeDefinitionName"));
    headerRow->addWidget(name, 1);
    if (results.size() >= 2) {
        auto *count = Kit::label(QString::number(results.size()), pal.secondary, 12, QFont::Normal, header);
        count->setObjectName(QStringLiteral("codeDefinitionCount"));
        headerRow->addWidget(count);
    }
    column->addWidget(header);
    column->addWidget(Kit::divider(this, pal.border));

    auto *rows = new QWidget();
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 2, 0, 2);
    rowColumn->setSpacing(0);
    int rowsHeight = 4;
    for (const CodeSymbol &s : results.mid(0, kMaxRows)) {
        auto *row = new DefinitionRow(s, pal, accent, rows);
        row->setObjectName(QStringLiteral("codeDefinitionRow"));
        row->onClick = [this, s] { Q_EMIT chosen(s); };
        rowColumn->addWidget(row);
        rowsHeight += row->sizeHint().height();
        ++m_rows;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(scroll);
    column->addWidget(Kit::divider(this, pal.border));

    auto *hint = Kit::label(KeyHint::inText(QStringLiteral("⌘ + klik untuk langsung lompat")), pal.secondary, 11, QFont::Normal, this);
    hint->setObjectName(QStringLiteral("codeDefinitionHint"));
    hint->setContentsMargins(12, 6, 12, 8);
    column->addWidget(hint);

    const int fixed = header->sizeHint().height() + hint->sizeHint().height() + 2 + 2;
    scroll->setFixedHeight(qMax(0, qMin(rowsHeight, kMaxHeight - fixed)));
    setFixedHeight(qMin(kMaxHeight, fixed + rowsHeight));
}

void CodeDefinitionCard::enterEvent(QEnterEvent *event) {
    QFrame::enterEvent(event);
    Q_EMIT entered();
}

void CodeDefinitionCard::leaveEvent(QEvent *event) {
    QFrame::leaveEvent(event);
    Q_EMIT left();
}
