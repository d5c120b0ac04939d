#include "presentation/screens/rest_client/rest_response_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "domain/services/db/service_threads.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/json_viewer/json_response_viewer.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

// The summary's action pills drop their texts while the row is too narrow for them, so the
// status chip and the figures are never cut.
class CompactPills : public QObject {
public:
    CompactPills(QWidget *bar, QList<QPushButton *> pills) : QObject(bar), m_bar(bar), m_pills(std::move(pills)) {
        for (QPushButton *p : m_pills) m_texts << p->text();
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_bar && event->type() == QEvent::Resize) apply();
        return false;
    }

private:
    void apply() {
        for (int i = 0; i < m_pills.size(); ++i) m_pills[i]->setText(m_texts[i]);
        const bool narrow = m_bar->layout()->sizeHint().width() > m_bar->width();
        for (int i = 0; i < m_pills.size(); ++i) {
            m_pills[i]->setText(narrow ? QString() : m_texts[i]);
            m_pills[i]->setToolTip(narrow ? m_texts[i] : QString());
        }
    }
    QWidget *m_bar;
    QList<QPushButton *> m_pills;
    QStringList m_texts;
};

// The Body / Headers switch: an accent underline and a bold label when selected.
class RespSubTabBtn : public QWidget {
public:
    RespSubTabBtn(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_selected(selected), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        const auto &c = AppTheme::colors();
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(12, 8, 12, 8);
        l->addWidget(Kit::label(label, selected ? c.onSurface : c.onSurfaceVariant, 12, selected ? QFont::Bold : QFont::Medium,
                                this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }
    void paintEvent(QPaintEvent *) override {
        if (!m_selected) return;
        QPainter(this).fillRect(QRect(0, height() - 2, width(), 2), RestStyle::kAccent);
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

QFont monoFont(int px, int weight = QFont::Normal) {
    QFont f = SyntaxCodeEditor::codeFont(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QLabel *selectable(QLabel *label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

} // namespace

RestResponsePane::RestResponsePane(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restResponsePane"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    refresh();
}

QColor RestResponsePane::statusColor(int statusCode) {
    switch (RestResponseText::statusClass(statusCode)) {
    case RestResponseText::StatusClass::success:
        return RestStyle::kGreen;
    case RestResponseText::StatusClass::redirect:
        return RestStyle::kAmber;
    case RestResponseText::StatusClass::informational:
        return RestStyle::kBlue;
    case RestResponseText::StatusClass::error:
        break;
    }
    return AppTheme::colors().error;
}

QString RestResponsePane::headerCountText(int count) {
    return QString::number(count) + QStringLiteral(" header");
}

QString RestResponsePane::headersClipboardText(QList<QPair<QString, QString>> headers) {
    std::stable_sort(headers.begin(), headers.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList lines;
    for (const auto &[name, value] : headers) lines << name + QStringLiteral(": ") + value;
    return lines.join(QLatin1Char('\n'));
}

QString RestResponsePane::savedMessage(qint64 bytes, const QString &path) {
    return QStringLiteral("Saved ") + QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB → ") +
           path.section(QLatin1Char('/'), -1);
}

void RestResponsePane::refresh() {
    const TabSnapshot &tab = m_state.activeTab();
    QString key = tab.id + QLatin1Char('|') + QString::number(AppTheme::isDark()) + QLatin1Char('|');
    if (!tab.errorMsg.isEmpty())
        key += QStringLiteral("error|") + tab.errorMsg;
    else if (tab.response)
        key += QStringLiteral("response|%1|%2|%3|%4|%5|%6")
                   .arg(tab.response->statusCode)
                   .arg(quintptr(tab.response->bodyBytes.constData()) ^ quintptr(tab.response->bodyFile.get()))
                   .arg(tab.response->size())
                   .arg(tab.response->headers.size())
                   .arg(tab.responseTimeUs)
                   .arg(m_state.respView);
    else
        key += QStringLiteral("empty");
    if (key == m_shownKey && m_content) return;
    m_shownKey = key;
    build();
}

void RestResponsePane::build() {
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    const TabSnapshot &tab = m_state.activeTab();
    if (!tab.errorMsg.isEmpty()) {
        m_view = View::error;
        m_content = buildError(tab.errorMsg);
    } else if (tab.response) {
        m_view = View::response;
        m_content = buildResponse(*tab.response, tab.responseTimeUs);
    } else {
        m_view = View::empty;
        m_content = buildEmpty();
    }
    m_layout->addWidget(m_content);
}

QWidget *RestResponsePane::buildError(const QString &message) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("restResponseError"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 16, 24, 16);
    col->setSpacing(8);
    col->addStretch(1);
    col->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 40, w), 0, Qt::AlignHCenter);
    col->addWidget(Kit::label(QStringLiteral("Connection Error"), c.error, 15, QFont::Bold, w), 0, Qt::AlignHCenter);
    auto *text = selectable(Kit::label(message, c.error, monoFont(12), w));
    text->setObjectName(QStringLiteral("restErrorText"));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    col->addStretch(1);
    return w;
}

QWidget *RestResponsePane::buildEmpty() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("restResponseEmpty"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 16, 24, 16);
    col->setSpacing(8);
    col->addStretch(1);
    col->addWidget(Kit::iconTile(QStringLiteral("rocket_launch"), RestStyle::kAccent, 30, 64, 32, w), 0, Qt::AlignHCenter);
    col->addWidget(Kit::label(tr_("rest_no_response_yet"), c.onSurface, 15, QFont::Bold, w), 0, Qt::AlignHCenter);
    auto *hint = Kit::paragraph(tr_("rest_enter_url_press_send"), c.onSurfaceVariant, 12, QFont::Normal, w);
    hint->setAlignment(Qt::AlignHCenter);
    col->addWidget(hint);
    col->addStretch(1);
    return w;
}

QWidget *RestResponsePane::buildResponse(const RestResponse &response, qint64 elapsedUs) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("restResponseView"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget(w);
    bar->setObjectName(QStringLiteral("restResponseSummary"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 6);
    row->setSpacing(10);
    const QColor sc = statusColor(response.statusCode);
    auto *chip = Kit::badge(QStringLiteral("● %1 %2").arg(response.statusCode).arg(RestResponseText::httpStatusText(response.statusCode)),
                            sc, 12, QFont::Bold, {.tint = 0.12, .border = withOpacity(sc, 0.6), .radius = 8, .padY = 3, .padX = 8}, bar);
    chip->setObjectName(QStringLiteral("restStatusChip"));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(chip);
    row->addWidget(Kit::iconLabel(QStringLiteral("timer"), c.onSurfaceVariant, 14, bar));
    auto *time = Kit::label(QString::number(RestResponseText::wholeMs(elapsedUs)) + QStringLiteral(" ms"), c.onSurfaceVariant, 12,
                            QFont::Medium, bar);
    time->setObjectName(QStringLiteral("restResponseTime"));
    row->addWidget(time);
    row->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.onSurfaceVariant, 14, bar));
    auto *size = Kit::label(RestResponseText::sizeKb(response.size()) + QStringLiteral(" KB"), c.onSurfaceVariant, 12,
                            QFont::Medium, bar);
    size->setObjectName(QStringLiteral("restResponseSize"));
    row->addWidget(size);
    row->addStretch(1);
    auto *copy = Kit::pill(c.primary, QStringLiteral("content_copy"), QStringLiteral("Copy"), 0.10, 0.30, bar);
    copy->setObjectName(QStringLiteral("restCopyResponse"));
    connect(copy, &QPushButton::clicked, this, [this] {
        copyBody();
        FloatingMessage::show(this, tr_("rest_response_copied"), 2000, AppTheme::colors().primary);
    });
    row->addWidget(copy);
    auto *download = Kit::pill(RestStyle::kAccent, QStringLiteral("download"), QStringLiteral("Download"), 0.10, 0.30, bar);
    download->setObjectName(QStringLiteral("restDownloadResponse"));
    connect(download, &QPushButton::clicked, this, [this, response] {
        downloadResponseFile(response, m_state.urlCtrl().text());
    });
    row->addWidget(download);
    auto *save = Kit::pill(RestStyle::kGreen, QStringLiteral("bookmark"), QStringLiteral("Save"), 0.10, 0.30, bar);
    save->setObjectName(QStringLiteral("restSaveResponse"));
    connect(save, &QPushButton::clicked, this, [this, response] {
        if (m_onSave) m_onSave(response);
    });
    row->addWidget(save);
    new CompactPills(bar, {copy, download, save});
    col->addWidget(bar);

    auto *tabs = new QWidget(w);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(4, 0, 4, 0);
    tabRow->setSpacing(0);
    const auto pick = [this](const QString &value) {
        m_state.respView = value;
        m_state.notify();
    };
    const bool headers = m_state.respView == QLatin1String("headers");
    auto *bodyTab = new RespSubTabBtn(QStringLiteral("Body"), !headers, [pick] { pick(QStringLiteral("body")); }, tabs);
    bodyTab->setObjectName(QStringLiteral("restRespBodyTab"));
    auto *headerTab = new RespSubTabBtn(QStringLiteral("Headers (%1)").arg(response.headers.size()), headers,
                                        [pick] { pick(QStringLiteral("headers")); }, tabs);
    headerTab->setObjectName(QStringLiteral("restRespHeadersTab"));
    tabRow->addWidget(bodyTab);
    tabRow->addWidget(headerTab);
    tabRow->addStretch(1);
    col->addWidget(tabs);
    col->addWidget(Kit::divider(w));

    if (headers) {
        m_headersView = buildHeaders(response);
        col->addWidget(m_headersView, 1);
    } else {
        auto *copyIcon = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy"), 16);
        copyIcon->setObjectName(QStringLiteral("restViewerCopy"));
        connect(copyIcon, &QPushButton::clicked, this, [this] {
            copyBody();
            FloatingMessage::show(this, tr_("rest_body_copied"), 1000);
        });
        if (response.textIsPart()) {
            const QLocale locale;
            auto *part = Kit::label(tr_("rest_body_part_shown")
                                        .arg(locale.formattedDataSize(RestResponse::kShownBytes), locale.formattedDataSize(response.size())),
                                    c.onSurfaceVariant, 12, QFont::Normal, w);
            part->setObjectName(QStringLiteral("restBodyPartShown"));
            part->setContentsMargins(12, 4, 12, 0);
            col->addWidget(part);
        }
        m_viewer = new JsonResponseViewer(response.bodyText, copyIcon, w);
        col->addWidget(m_viewer, 1);
    }
    return w;
}

QWidget *RestResponsePane::buildHeaders(const RestResponse &response) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("restResponseHeaders"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 6, 12, 0);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *count = Kit::label(headerCountText(int(response.headers.size())), c.onSurfaceVariant, 12, QFont::Medium, w);
    count->setObjectName(QStringLiteral("restHeaderCount"));
    top->addWidget(count);
    top->addStretch(1);
    auto *copyAll = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy"), 16, w);
    copyAll->setObjectName(QStringLiteral("restCopyHeaders"));
    const QString clip = headersClipboardText(response.headers);
    connect(copyAll, &QPushButton::clicked, this, [this, clip] {
        QApplication::clipboard()->setText(clip);
        FloatingMessage::show(this, tr_("rest_headers_copied"), 1000);
    });
    top->addWidget(copyAll);
    col->addLayout(top);

    auto *scroll = new QScrollArea(w);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    QList<QPair<QString, QString>> sorted = response.headers;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (int i = 0; i < sorted.size(); ++i) {
        if (i > 0) rows->addWidget(Kit::divider(list));
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 6, 0, 6);
        auto *name = selectable(Kit::label(sorted[i].first, c.primary, monoFont(12, QFont::DemiBold), list));
        name->setFixedWidth(190);
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        line->addWidget(name, 0, Qt::AlignTop);
        auto *value = selectable(Kit::label(sorted[i].second, c.onSurface, monoFont(12), list));
        value->setWordWrap(true);
        line->addWidget(value, 1);
        rows->addLayout(line);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(scroll, 1);
    return w;
}

void RestResponsePane::copyBody() {
    const TabSnapshot &tab = m_state.activeTab();
    QApplication::clipboard()->setText(tab.response ? RestResponseText::formatResponse(tab.response->bodyText) : QString());
}

QFuture<void> RestResponsePane::downloadResponseFile(const RestResponse &response, const QString &urlText) {
    const QString name = RestResponseText::suggestFileName(response, urlText);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    FilePicker::Options options;
    if (dot >= 0) options.filter = QStringLiteral("%1 (*.%1)").arg(name.mid(dot + 1));
    options.startIn = name;
    const QByteArray bytes = response.bodyBytes;
    const std::shared_ptr<QTemporaryFile> source = response.bodyFile;
    const qint64 total = response.size();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QPointer<RestResponsePane> self(this);
    const auto failed = [self, done](const QString &reason) {
        if (self)
            FloatingMessage::show(self, QStringLiteral("Download failed: ") + reason, 4000, AppTheme::colors().error);
        done->finish();
    };
    FilePicker::saveFile(this, QStringLiteral("Download response as file"), options)
        .then(this,
              [self, bytes, source, total, done, failed](const std::optional<QString> &path) {
                  if (!path) return done->finish();
                  const QString target = *path;
                  ServiceThreads::run<void>([target, bytes, source] {
                      QSaveFile file(target);
                      if (!file.open(QIODevice::WriteOnly)) throw AppException(file.errorString());
                      if (source) {
                          // A body kept in a file is copied in pieces, never read whole.
                          QFile in(source->fileName());
                          if (!in.open(QIODevice::ReadOnly)) throw AppException(in.errorString());
                          while (!in.atEnd()) {
                              const QByteArray piece = in.read(1 << 20);
                              if (piece.isEmpty() || file.write(piece) != piece.size()) throw AppException(file.errorString());
                          }
                      } else if (file.write(bytes) != bytes.size()) {
                          throw AppException(file.errorString());
                      }
                      if (!file.commit()) throw AppException(file.errorString());
                  })
                      .then(self.data(),
                            [self, done, target, total] {
                                FloatingMessage::show(self, savedMessage(total, target), 3000, RestStyle::kAccent);
                                done->finish();
                            })
                      .onFailed(self.data(), [failed](const AppException &e) { failed(displayMessage(e)); })
                      .onFailed(self.data(), [failed] { failed(QStringLiteral("the file could not be written")); });
              })
        .onFailed(this, [failed](const AppException &e) { failed(displayMessage(e)); })
        .onFailed(this, [failed] { failed(QStringLiteral("the dialog could not open")); });
    return done->future();
}
