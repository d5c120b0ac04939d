#include "presentation/widgets/import_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"

namespace {

using AppTheme::css;
using AppTheme::withOpacity;

// One run of importRows: the rows still to save and what the run has done.
struct SheetImportRun {
    QObject *context = nullptr;
    QList<ImportRow> todo;
    int next = 0;
    ImportSheet::ImportStep step;
    std::function<QString(int, std::exception_ptr)> failureText;
    ImportOutcome outcome;
    std::shared_ptr<QPromise<ImportOutcome>> done;
};

void finishRun(const std::shared_ptr<SheetImportRun> &run) {
    run->done->addResult(run->outcome);
    run->done->finish();
}

// Counts an ended step; false when it failed, which ends the run.
bool stepSaved(const std::shared_ptr<SheetImportRun> &run, QFuture<void> step) {
    try {
        step.waitForFinished();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        run->outcome.failure = run->failureText ? run->failureText(run->outcome.saved, error) : displayMessage(error);
        finishRun(run);
        return false;
    }
    ++run->outcome.saved;
    return true;
}

void runSteps(const std::shared_ptr<SheetImportRun> &run) {
    while (run->next < run->todo.size()) {
        QFuture<void> step;
        try {
            step = run->step(run->todo.at(run->next++));
        } catch (...) {
            QPromise<void> failed;
            failed.start();
            failed.setException(std::current_exception());
            failed.finish();
            step = failed.future();
        }
        if (!step.isFinished()) {
            async::ended(step).then(run->context, [run, step] {
                if (stepSaved(run, step)) runSteps(run);
            });
            return;
        }
        if (!stepSaved(run, step)) return;
    }
    finishRun(run);
}

} // namespace

QFuture<ImportOutcome> ImportSheet::importRows(QObject *context, const QList<ImportRow> &rows, ImportStep step,
                                               std::function<QString(int saved, std::exception_ptr)> failureText) {
    auto run = std::make_shared<SheetImportRun>();
    run->context = context;
    for (const ImportRow &r : rows)
        if (r.selected && r.importable) run->todo << r;
    run->step = std::move(step);
    run->failureText = std::move(failureText);
    run->done = async::startedPromise<ImportOutcome>();
    QFuture<ImportOutcome> result = run->done->future();
    runSteps(run);
    return result;
}

QWidget *ImportSheet::guideBox(const QString &name, const QColor &color, const QString &icon, const QString &title,
                               Kit::TextSize titleSize, const QStringList &lines) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                           .arg(name, css(withOpacity(color, 0.08)), css(withOpacity(color, 0.3))));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    auto *h = new QHBoxLayout;
    h->addWidget(Kit::iconLabel(icon, color, 18));
    h->addWidget(Kit::paragraph(title, color, titleSize, QFont::Bold), 1);
    col->addLayout(h);
    for (const QString &l : lines) col->addWidget(Kit::paragraph(l, c.onSurface, 12));
    return box;
}

ImportSheet::ImportSheet(QWidget *host, Spec spec)
    : OverlayPanel(host, Placement::centred, spec.look.size, 0.5, 24), m_spec(std::move(spec)) {
    m_headerBox = new QWidget;
    m_chips = new QWidget;
    m_body = new QWidget;
    m_footer = new QWidget;
    new QVBoxLayout(m_headerBox);
    new QHBoxLayout(m_chips);
    new QVBoxLayout(m_body);
    new QHBoxLayout(m_footer);
    for (QWidget *w : {m_headerBox, m_chips, m_body, m_footer}) w->layout()->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addWidget(m_headerBox);
    // The chips keep their width and the row scrolls sideways when they do not fit.
    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(name("ChipScroll"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chips->setAutoFillBackground(false);
    m_chipScroll->setWidget(m_chips);
    bodyLayout()->addWidget(m_chipScroll);
    bodyLayout()->addWidget(m_body, 1);
    bodyLayout()->addWidget(Kit::divider(nullptr, withOpacity(AppTheme::colors().outlineVariant, 0.5)));
    bodyLayout()->addWidget(m_footer);
    rebuild();
    open();
}

QString ImportSheet::name(const char *part) const { return m_spec.names + QLatin1String(part); }

ImportSheet::Kind ImportSheet::kindOf(const QString &key) const {
    if (m_spec.kind) return m_spec.kind(key);
    return {key, key, QStringLiteral("description"), m_spec.look.accent};
}

int ImportSheet::selectedCount() const {
    if (!m_rows) return 0;
    return int(std::count_if(m_rows->begin(), m_rows->end(), [](const ImportRow &r) { return r.selected && r.importable; }));
}

QList<int> ImportSheet::filtered() const {
    QList<int> out;
    if (!m_rows) return out;
    for (int i = 0; i < m_rows->size(); ++i)
        if (m_typeFilter == kAllKinds || m_rows->at(i).kind == m_typeFilter) out << i;
    return out;
}

QList<QPair<QString, int>> ImportSheet::typeCounts() const {
    QList<QPair<QString, int>> out;
    if (!m_rows) return out;
    for (const ImportRow &r : *m_rows) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &p) { return p.first == r.kind; });
        if (it == out.end())
            out << qMakePair(r.kind, 1);
        else
            ++it->second;
    }
    return out;
}

QList<QPair<QString, QList<int>>> ImportSheet::groups() const {
    // Group names in character-code order, file order within a group.
    QMap<QString, QList<int>> named;
    QList<int> loose;
    for (int i : filtered()) {
        const ImportRow &r = m_rows->at(i);
        if (r.group)
            named[*r.group] << i;
        else if (m_spec.look.ungroupedLast)
            loose << i;
        else
            named[m_spec.texts.noGroup] << i;
    }
    QList<QPair<QString, QList<int>>> out;
    for (auto it = named.cbegin(); it != named.cend(); ++it) out << qMakePair(it.key(), it.value());
    if (!loose.isEmpty()) out << qMakePair(m_spec.texts.noGroup, loose);
    return out;
}

void ImportSheet::rebuild() {
    buildHeader();
    buildChips();
    buildBody();
    buildFooter();
}

void ImportSheet::buildHeader() {
    const auto &c = AppTheme::colors();
    const QColor accent = m_spec.look.accent;
    Kit::clearLayout(m_headerBox->layout());
    auto *band = new QWidget;
    band->setObjectName(name("Header"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; border-top-left-radius: 24px; "
                                       "border-top-right-radius: 24px; }")
                            .arg(band->objectName(), css(withOpacity(accent, 0.08)), css(withOpacity(accent, 0.2))));
    auto *h = new QHBoxLayout(band);
    h->setContentsMargins(18, 14, 10, 14);
    h->setSpacing(12);
    h->addWidget(
        Kit::iconTile(QStringLiteral("upload_file"), accent, 22, 40, 10, nullptr, withOpacity(accent, m_spec.look.headerTint)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::paragraph(m_spec.texts.title, c.onSurface, 16, QFont::Bold));
    titles->addWidget(Kit::paragraph(m_spec.texts.subtitle, c.onSurfaceVariant, 11));
    h->addLayout(titles, 1);
    if (m_rows && !m_done) {
        for (auto [text, part, slot] : {std::tuple{m_spec.texts.selectAll, "SelectAll", &ImportSheet::selectAll},
                                        std::tuple{m_spec.texts.deselectAll, "DeselectAll", &ImportSheet::deselectAll}}) {
            auto *b = new QPushButton(Kit::buttonText(text));
            b->setObjectName(name(part));
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 11px; "
                                            "font-weight: bold; padding: 4px 6px; }")
                                 .arg(css(accent)));
            connect(b, &QPushButton::clicked, this, slot);
            h->addWidget(b);
        }
    }
    auto *close = new QToolButton;
    close->setObjectName(name("Close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 20));
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    h->addWidget(close);
    m_headerBox->layout()->addWidget(band);
}

void ImportSheet::buildChips() {
    const auto &c = AppTheme::colors();
    const QColor accent = m_spec.look.accent;
    Kit::clearLayout(m_chips->layout());
    const auto counts = typeCounts();
    const bool show = m_rows && !m_done && counts.size() > 1;
    m_chipScroll->setVisible(show);
    if (!show) return;
    auto *row = static_cast<QHBoxLayout *>(m_chips->layout());
    row->setContentsMargins(16, 10, 16, 4);
    row->setSpacing(8);
    QList<QPair<QString, QString>> chips;
    chips << qMakePair(kAllKinds, m_spec.texts.all + QStringLiteral(" (") + QString::number(m_rows->size()) + QLatin1Char(')'));
    for (const auto &[kind, n] : counts)
        chips << qMakePair(kind, kindOf(kind).chip + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'));
    // The height inside the chip's 1-pixel border.
    const int inner = m_spec.look.chipHeight - 2;
    for (const auto &[key, label] : chips) {
        const bool on = m_typeFilter == key;
        auto *b = new QPushButton(Kit::buttonText(label));
        b->setObjectName(name("Chip"));
        b->setProperty("key", key);
        b->setProperty("selected", on);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 15px; "
                                        "padding: 0 12px; font-size: 12px; min-height: %4px; max-height: %4px; %5 }")
                             .arg(css(on ? accent : c.surfaceContainerLow), css(on ? QColor(Qt::white) : c.onSurface),
                                  css(on ? accent : withOpacity(c.outlineVariant, 0.4)), QString::number(inner),
                                  on ? QStringLiteral("font-weight: bold;") : QString()));
        connect(b, &QPushButton::clicked, this, [this, key = key] { setTypeFilter(key); });
        row->addWidget(b);
    }
    row->addStretch(1);
    // Room for the row (its margins and the chips) and the sideways scroll bar under it.
    const int bar = m_chipScroll->horizontalScrollBar()->sizeHint().height();
    m_chipScroll->setFixedHeight(10 + m_spec.look.chipHeight + 4 + bar);
}

void ImportSheet::buildBody() {
    const auto &c = AppTheme::colors();
    const QColor accent = m_spec.look.accent;
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    Kit::clearLayout(layout);
    // Panels take the full width (their texts wrap and centre themselves).
    auto centred = [&](QWidget *w) {
        auto *holder = new QWidget;
        auto *v = new QVBoxLayout(holder);
        v->setContentsMargins(32, 24, 32, 24);
        v->addStretch(1);
        v->addWidget(w);
        v->addStretch(1);
        layout->addWidget(holder, 1);
    };
    if (m_done) {
        auto *panel = new QWidget;
        panel->setObjectName(name("Done"));
        auto *v = new QVBoxLayout(panel);
        v->setSpacing(10);
        v->addWidget(Kit::iconTile(QStringLiteral("check_circle"), AccentColors::kGreen, 48, 80, 40, nullptr,
                                   withOpacity(AccentColors::kGreen, m_spec.look.doneTint)),
                     0, Qt::AlignHCenter);
        auto *line = Kit::paragraph(m_spec.texts.result(m_outcome.saved), c.onSurface, 15, QFont::Bold);
        line->setObjectName(name("Result"));
        line->setAlignment(Qt::AlignCenter);
        v->addWidget(line);
        auto *note = Kit::paragraph(m_spec.texts.doneNote, c.onSurfaceVariant, 12);
        note->setAlignment(Qt::AlignCenter);
        v->addWidget(note);
        if (!m_outcome.failure.isEmpty()) {
            auto *failure = Kit::paragraph(m_outcome.failure, c.error, 12);
            failure->setObjectName(name("ImportFailure"));
            failure->setAlignment(Qt::AlignCenter);
            failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->addWidget(failure);
        }
        centred(panel);
        return;
    }
    if (m_busy) {
        auto *spinner = new QWidget;
        auto *sv = new QHBoxLayout(spinner);
        sv->addStretch(1);
        sv->addWidget(new BusySpinner(32, accent));
        sv->addStretch(1);
        centred(spinner);
        return;
    }
    if (!m_error.isEmpty()) {
        auto *panel = new QWidget;
        auto *v = new QVBoxLayout(panel);
        v->setSpacing(12);
        v->addWidget(Kit::iconLabel(QStringLiteral("error"), c.error, 40), 0, Qt::AlignHCenter);
        auto *m = Kit::paragraph(m_error, c.error, 13);
        m->setObjectName(name("Error"));
        m->setAlignment(Qt::AlignCenter);
        m->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(m);
        QPushButton *retry = m_spec.look.retryButton
                                 ? m_spec.look.retryButton(m_spec.texts.retry)
                                 : Kit::outlinedButton(accent, QStringLiteral("folder_open"), m_spec.texts.retry);
        retry->setObjectName(name("Retry"));
        connect(retry, &QPushButton::clicked, this, &ImportSheet::pickFile);
        v->addWidget(retry, 0, Qt::AlignHCenter);
        centred(panel);
        return;
    }
    QVBoxLayout *col = nullptr;
    QScrollArea *scroll = PanelParts::scrollColumn(name("List"), &col, QMargins(16, 12, 16, 12), 10);
    if (!m_rows) {
        if (m_spec.intro) m_spec.intro(col);
    } else {
        for (const auto &[heading, indexes] : groups()) {
            auto *gh = new QHBoxLayout;
            gh->setSpacing(6);
            gh->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.onSurfaceVariant, 14));
            auto *title = Kit::label(heading, c.onSurfaceVariant, 11, QFont::Bold);
            title->setObjectName(name("GroupName"));
            gh->addWidget(title);
            gh->addWidget(
                Kit::label(QStringLiteral("(") + QString::number(indexes.size()) + QLatin1Char(')'), c.onSurfaceVariant, 11));
            gh->addStretch(1);
            col->addLayout(gh);
            for (int i : indexes) col->addWidget(buildRow(i));
        }
    }
    col->addStretch(1);
    layout->addWidget(scroll, 1);
}

QWidget *ImportSheet::buildRow(int index) {
    const auto &c = AppTheme::colors();
    const Look &look = m_spec.look;
    const ImportRow &r = m_rows->at(index);
    const Kind kind = kindOf(r.kind);
    const QColor muted = withOpacity(c.onSurfaceVariant, look.mutedOpacity);
    const RowPaint paint{r.importable ? kind.color : muted, muted};
    auto *tile = new QPushButton;
    tile->setObjectName(name("Tile"));
    tile->setProperty("row", index);
    tile->setCursor(r.importable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const bool marked = r.importable && r.selected;
    const QString maxHeight = look.rowMaxHeight > 0 ? QStringLiteral(" max-height: %1px;").arg(look.rowMaxHeight) : QString();
    tile->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 12px; padding: 7px 18px; "
                       "min-height: %4px;%5 }")
            .arg(css(r.importable ? c.surfaceContainerLow : withOpacity(c.surfaceContainerLow, 0.5)),
                 QString::number(marked ? look.selectedBorder : 1.0),
                 css(marked ? withOpacity(kind.color, look.selectedBorderOpacity) : withOpacity(c.outlineVariant, 0.2)),
                 QString::number(look.rowMinHeight), maxHeight));
    auto *h = new QHBoxLayout(tile);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(10);
    h->addWidget(Kit::iconTile(kind.icon, paint.color, 18, 32, 8, nullptr,
                               r.importable ? withOpacity(kind.color, 0.12) : c.surfaceContainerHighest));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(look.rowTextSpacing);
    auto *title = new QLabel;
    title->setObjectName(name("Title"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont tf = look.titleFont ? look.titleFont(r.importable) : Kit::bodyFont(13, r.importable ? QFont::DemiBold : QFont::Normal);
    tf.setStrikeOut(!r.importable);
    title->setFont(tf);
    title->setText(QFontMetrics(tf).elidedText(r.label, Qt::ElideRight, 360));
    Kit::setTextColor(title, r.importable ? c.onSurface : muted);
    texts->addWidget(title);
    if (m_spec.detail)
        m_spec.detail(texts, r, paint);
    else
        tagLine(texts, r, paint)->addStretch(1);
    h->addLayout(texts, 1);
    if (r.importable) {
        auto *check = new QCheckBox;
        check->setObjectName(name("Check"));
        check->setChecked(r.selected);
        connect(check, &QCheckBox::toggled, this, [this, index](bool on) {
            if (!m_rows || index >= m_rows->size()) return;
            (*m_rows)[index].selected = on;
            // The box that asked is one of the views the rebuild replaces.
            QMetaObject::invokeMethod(this, &ImportSheet::rebuild, Qt::QueuedConnection);
        });
        h->addWidget(check);
        connect(tile, &QPushButton::clicked, this, [this, index] { toggleRow(index); });
    } else {
        const QString why = r.reason.isEmpty() ? m_spec.texts.skip : r.reason;
        QLabel *skip = look.boxedSkip ? Kit::badge(why, muted, 10, QFont::Bold,
                                                   {.background = c.surfaceContainerHighest, .radius = 6, .padY = 2, .padX = 8})
                                      : Kit::label(why, muted, 11, QFont::DemiBold);
        skip->setObjectName(name("Skip"));
        h->addWidget(skip);
    }
    return tile;
}

QHBoxLayout *ImportSheet::tagLine(QVBoxLayout *texts, const ImportRow &r, const RowPaint &paint) const {
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *tag = Kit::badge(kindOf(r.kind).tag, paint.color, 10, QFont::Bold);
    tag->setObjectName(name("Tag"));
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(tag);
    auto *detail = Kit::label(r.detail, paint.muted, 11);
    detail->setObjectName(name("Detail"));
    line->addWidget(detail);
    texts->addLayout(line);
    return line;
}

void ImportSheet::buildFooter() {
    const auto &c = AppTheme::colors();
    const QColor accent = m_spec.look.accent;
    auto *row = static_cast<QHBoxLayout *>(m_footer->layout());
    Kit::clearLayout(row);
    row->setContentsMargins(16, 10, 16, 14);
    row->setSpacing(10);
    if (m_rows && !m_done) {
        auto *count = Kit::label(m_spec.texts.count(selectedCount(), int(m_rows->size())), c.onSurfaceVariant, 12);
        count->setObjectName(name("Count"));
        row->addWidget(count);
    }
    row->addStretch(1);
    if (!m_done) {
        auto *cancel = new QPushButton(Kit::buttonText(m_spec.texts.cancel));
        cancel->setObjectName(name("Cancel"));
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 8px 12px; }")
                .arg(css(c.onSurfaceVariant)));
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
        row->addWidget(cancel);
    }
    m_main = new QPushButton;
    m_main->setObjectName(name("Main"));
    m_main->setCursor(Qt::PointingHandCursor);
    QString icon;
    if (m_done) {
        icon = QStringLiteral("check");
        m_main->setText(Kit::buttonText(m_spec.texts.done));
        connect(m_main, &QPushButton::clicked, this, &QWidget::close);
    } else if (!m_rows) {
        icon = QStringLiteral("folder_open");
        m_main->setText(Kit::buttonText(m_spec.texts.pick));
        m_main->setEnabled(!m_busy);
        connect(m_main, &QPushButton::clicked, this, &ImportSheet::pickFile);
    } else {
        icon = QStringLiteral("download");
        m_main->setText(Kit::buttonText(m_spec.texts.importButton(selectedCount())));
        m_main->setEnabled(!m_busy && selectedCount() > 0);
        connect(m_main, &QPushButton::clicked, this, &ImportSheet::doImport);
    }
    const bool spinning = m_busy && !m_done && m_spec.look.busyInMainButton;
    if (spinning) {
        auto *spin = new BusySpinner(16, Qt::white, m_main);
        spin->move(14, 12);
    } else {
        m_main->setIcon(MaterialIcons::icon(icon, Qt::white, 18));
    }
    m_main->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 20px; min-height: %4px; "
                       "padding: 0 18px; %3 font-weight: bold; } QPushButton:disabled { background: %2; }")
            .arg(css(accent), css(withOpacity(accent, 0.35)), spinning ? QStringLiteral("padding-left: 38px;") : QString(),
                 QString::number(m_spec.look.mainButtonHeight)));
    row->addWidget(m_main);
}

void ImportSheet::pickFile() {
    if (m_busy || !m_spec.pick) return;
    m_busy = true;
    m_error.clear();
    rebuild();
    auto read = m_spec.pick();
    async::ended(read).then(this, [this, read] {
        m_busy = false;
        try {
            QFuture<std::optional<QList<ImportRow>>> done(read);
            done.waitForFinished();
            const auto rows = done.resultCount() > 0 ? done.result() : std::nullopt;
            if (rows && rows->isEmpty())
                m_error = m_spec.texts.nothingFound;
            else if (rows)
                m_rows = *rows;
        } catch (...) {
            m_error = m_spec.errorText ? m_spec.errorText(std::current_exception()) : displayMessage(std::current_exception());
        }
        rebuild();
    });
}

void ImportSheet::doImport() {
    if (!m_rows || m_busy || !m_spec.import) return;
    const std::optional<QFuture<ImportOutcome>> outcome = m_spec.import(*m_rows);
    if (!outcome) return;
    if (outcome->isFinished()) {
        finishImport(*outcome);
        return;
    }
    m_busy = true;
    rebuild();
    async::ended(*outcome).then(this, [this, f = *outcome] {
        m_busy = false;
        finishImport(f);
    });
}

void ImportSheet::finishImport(const QFuture<ImportOutcome> &outcome) {
    QFuture<ImportOutcome> f(outcome);
    try {
        m_outcome = f.resultCount() > 0 ? f.result() : ImportOutcome{};
    } catch (...) {
        m_outcome = {0, displayMessage(std::current_exception())};
    }
    m_done = true;
    rebuild();
}

void ImportSheet::selectAll() {
    if (!m_rows) return;
    for (ImportRow &r : *m_rows)
        if (r.importable) r.selected = true;
    rebuild();
}

void ImportSheet::deselectAll() {
    if (!m_rows) return;
    for (ImportRow &r : *m_rows) r.selected = false;
    rebuild();
}

void ImportSheet::setTypeFilter(const QString &key) {
    m_typeFilter = key;
    rebuild();
}

void ImportSheet::toggleRow(int index) {
    if (!m_rows || index < 0 || index >= m_rows->size() || !(*m_rows)[index].importable) return;
    (*m_rows)[index].selected = !(*m_rows)[index].selected;
    rebuild();
}
