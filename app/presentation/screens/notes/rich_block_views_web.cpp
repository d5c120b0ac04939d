// The rich blocks that reach outside the page: the math view (KaTeX in the confined web view)
// and the bookmark card (the title fetch and the video thumbnail).
#include "presentation/screens/notes/rich_block_views.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/json.h"
#include "domain/services/notes/note_block_data.h"
#include "platform/preferences.h"
#include "presentation/screens/notes/block_focus_node.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/web_view/web_view.h"

namespace {

const QString kKatexFolder = QStringLiteral("/usr/share/javascript/katex");
const QString kKatexFonts = QStringLiteral("/usr/share/fonts/truetype/katex");
const QString kThumbnailHostKey = QStringLiteral("notes_video_thumbnail_host");

int &fetchLimitMs() {
    static int ms = 5000;
    return ms;
}

QList<QSslCertificate> &extraAuthorities() {
    static QList<QSslCertificate> certs;
    return certs;
}

QNetworkRequest plainGet(const QUrl &url) {
    QNetworkRequest req(url);
    if (!extraAuthorities().isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> cas = tls.caCertificates();
        cas << extraAuthorities();
        tls.setCaCertificates(cas);
        req.setSslConfiguration(tls);
    }
    return req;
}

// A JavaScript string literal that cannot end the script element it stands in.
QString scriptString(const QString &text) {
    QString s = json::dump(Json(text.toStdString()));
    s.replace(QLatin1String("</"), QLatin1String("<\\/"));
    s.replace(QChar(0x2028), QLatin1String("\\u2028"));
    s.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return s;
}

// The 16:9 picture of a video link, cropped to cover, with a play sign over it.
class VideoThumb : public QWidget {
public:
    explicit VideoThumb(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("videoThumb"));
        setMinimumHeight(90);
    }
    void setImage(const QImage &img) {
        m_image = img;
        update();
    }
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void resizeEvent(QResizeEvent *) override {
        const int h = width() * 9 / 16;
        if (h != height()) setFixedHeight(h);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        const AppTheme::ColorScheme &cs = AppTheme::colors();
        p.fillRect(rect(), AppTheme::withOpacity(cs.onSurface, 0.08));
        if (!m_image.isNull()) {
            const QSizeF fit = QSizeF(m_image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height());
            p.drawImage(target, m_image);
        }
        const QPixmap play = MaterialIcons::pixmap(QStringLiteral("play_circle"), QColor(255, 255, 255, 230), 56, devicePixelRatioF());
        p.drawPixmap(QPointF((width() - 56) / 2.0, (height() - 56) / 2.0), play);
    }

private:
    QImage m_image;
};

} // namespace

// --- math -------------------------------------------------------------------------------------

QStringList NoteMathRender::katexFiles() { return {kKatexFolder, kKatexFonts}; }

QString NoteMathRender::pageHtml(const QString &source, const QColor &text, const QColor &background) {
    const QString css = WebViews::localUrl(kKatexFolder + QStringLiteral("/katex.min.css")).toString();
    const QString js = WebViews::localUrl(kKatexFolder + QStringLiteral("/katex.min.js")).toString();
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\">"
               "<link rel=\"stylesheet\" href=\"%1\"><script src=\"%2\"></script>"
               "<style>html,body{margin:0;padding:0;overflow:hidden;background:%4;}"
               "#m{font-size:20pt;color:%3;text-align:center;padding:4px 0;}#m .katex-display{margin:0;}</style>"
               "</head><body><div id=\"m\"></div><script>(function(){var el=document.getElementById('m');"
               "try{katex.render(%5,el,{throwOnError:true,displayMode:true});"
               "window.wfMath={ok:true,height:Math.ceil(el.getBoundingClientRect().height)};}"
               "catch(e){window.wfMath={ok:false,error:String(e&&e.message||e)};}})();</script></body></html>")
        .arg(css, js, text.name(), background.name(), scriptString(source));
}

NoteMathRender::NoteMathRender(const QString &source, bool dark, QWidget *parent) : QWidget(parent), m_source(source) {
    setObjectName(QStringLiteral("mathRender"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    m_view = WebViews::create({katexFiles()}, this);
    m_view->setFixedHeight(48);
    v->addWidget(m_view);
    // A click over the page must reach us, not the engine.
    m_cover = new QWidget(this);
    m_cover->setCursor(Qt::PointingHandCursor);
    setCursor(Qt::PointingHandCursor);
    if (!m_view->isAvailable()) {
        reject();
        return;
    }
    connect(m_view, &WebView::loadFinished, this, [this](bool ok) {
        if (!ok) return reject();
        QPointer<NoteMathRender> self(this);
        m_view->runJavaScript(QStringLiteral("window.wfMath")).then(this, [this, self](const QVariant &value) {
            if (!self) return;
            const QVariantMap m = value.toMap();
            if (!m.value(QStringLiteral("ok")).toBool()) return reject();
            m_view->setFixedHeight(std::max(24, m.value(QStringLiteral("height")).toInt() + 8));
            m_state = State::rendered;
            Q_EMIT settled();
        });
    });
    m_view->loadHtml(pageHtml(source, cs.onSurface, dark ? QColor(0xFF1E1E1E) : QColor(0xFFF8FAFC)));
}

void NoteMathRender::reject() {
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
    if (m_cover) m_cover->hide();
    m_error = new QLabel(m_source.trimmed(), this);
    m_error->setObjectName(QStringLiteral("mathError"));
    QFont f(AppTheme::codeFamily());
    f.setPointSizeF(14);
    m_error->setFont(f);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(QColor(0xFFE53935))));
    layout()->addWidget(m_error);
    m_state = State::rejected;
    Q_EMIT settled();
}

void NoteMathRender::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_cover) {
        m_cover->setGeometry(rect());
        m_cover->raise();
    }
}

void NoteMathRender::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    Q_EMIT tapped();
}

NoteMathBlock::NoteMathBlock(MarkdownEditingController *controller, BlockFocusNode *node, bool dark, RichBlockHost host,
                             QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), m_ctrl(controller), m_node(node), m_dark(dark) {
    setObjectName(QStringLiteral("mathBlock"));
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 6);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("mathBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#mathBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(AppTheme::css(dark ? QColor(0xFF1E1E1E) : QColor(0xFFF8FAFC)),
                                AppTheme::css(dark ? QColor(0xFF333333) : QColor(0xFFE2E8F0))));
    outer->addWidget(box);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(12, 8, 12, 10);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("∑"), cs.secondaryText, Kit::pt(11), QFont::DemiBold, box));
    head->addWidget(Kit::label(QStringLiteral("LaTeX"), cs.secondaryText, Kit::pt(9), QFont::DemiBold, box));
    head->addStretch(1);
    v->addLayout(head);
    m_area = new QVBoxLayout;
    v->addLayout(m_area);
    if (m_node) {
        connect(m_node, &BlockFocusNode::focusChanged, this, [this] { _onFocus(); });
        connect(m_node, &BlockFocusNode::fieldWanted, this, [this] { rebuild(); });
    }
    if (m_ctrl) connect(m_ctrl, &MarkdownEditingController::changed, this, [this] { _onText(); });
    rebuild();
}

NoteMathBlock::~NoteMathBlock() {
    if (m_content) m_host.releaseFields(m_content);
}

void NoteMathBlock::_onFocus() {
    // Deferred: the field losing the focus is the one a rebuild replaces.
    if (m_pendingRebuild) return;
    m_pendingRebuild = true;
    QTimer::singleShot(0, this, [this] {
        m_pendingRebuild = false;
        rebuild();
    });
}

void NoteMathBlock::_onText() {
    if (m_node && m_node->hasFocus()) return;
    // Only a change of the text redraws, not a move of the cursor.
    const QString now = m_ctrl ? m_ctrl->text().trimmed() : QString();
    if (m_render && property("mathSource").toString() == now) return;
    if (!m_render && m_field && now.isEmpty()) return;
    _onFocus();
}

void NoteMathBlock::rebuild() {
    const QString source = m_ctrl ? m_ctrl->text().trimmed() : QString();
    const bool focused = m_node && (m_node->hasFocus() || m_node->isPending());
    if (m_content) {
        m_host.releaseFields(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_render = nullptr;
    m_field = nullptr;
    setProperty("mathSource", source);
    if (!focused && !source.isEmpty()) {
        m_render = new NoteMathRender(source, m_dark, m_area->parentWidget());
        connect(m_render, &NoteMathRender::tapped, this, [this] {
            if (m_node) m_node->requestFocus();
        });
        m_content = m_render;
    } else {
        // Made inside the box: a move to another parent would take the focus from its field.
        m_content = new QWidget(m_area->parentWidget());
        auto *h = new QVBoxLayout(m_content);
        h->setContentsMargins(0, 0, 0, 0);
        m_field = m_host.makeField(m_content, false);
        m_field->setObjectName(QStringLiteral("mathField"));
        QFont f(AppTheme::codeFamily());
        f.setPointSizeF(15);
        m_field->setFont(f);
        m_field->document()->setDefaultFont(f);
        m_field->setPlaceholderText(QStringLiteral("e = mc^2"));
        m_field->setAlignment(Qt::AlignHCenter);
        {
            const QSignalBlocker quiet(m_field->document());
            QTextCursor all(m_field->document());
            all.select(QTextCursor::Document);
            QTextBlockFormat bf;
            bf.setAlignment(Qt::AlignHCenter);
            bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
            all.mergeBlockFormat(bf);
        }
        h->addWidget(m_field);
    }
    m_area->addWidget(m_content);
    if (m_field && m_node && m_node->isPending()) m_node->requestFocus();
}

// --- bookmark ---------------------------------------------------------------------------------

void NoteBookmarkBlock::setFetchLimitForTesting(int ms) { fetchLimitMs() = ms > 0 ? ms : 5000; }
void NoteBookmarkBlock::setTrustedCertificatesForTesting(const QList<QSslCertificate> &certificates) {
    extraAuthorities() = certificates;
}

QString NoteBookmarkBlock::_normalized(const QString &address) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString t = address.trimmed();
    if (t.isEmpty() || scheme.match(t).hasMatch()) return t;
    return QStringLiteral("https://") + t;
}

std::optional<QString> NoteBookmarkBlock::youTubeIdOf(const QString &address) {
    static const QRegularExpression video(QStringLiteral("(?:youtube\\.com/watch\\?v=|youtu\\.be/|/embed/)([A-Za-z0-9_-]{6,})"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = video.match(_normalized(address));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

std::optional<QString> NoteBookmarkBlock::_youTubeId() const { return youTubeIdOf(m_url); }

NoteBookmarkBlock::NoteBookmarkBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), m_net(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("bookmarkBlock"));
    connect(this, &NoteBookmarkBlock::fetchEnded, this, [this] { m_fetchDone = true; });
    setCursor(Qt::PointingHandCursor);
    _load(block.data);
    const AppTheme::ColorScheme &cs = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 6);
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("bookmarkCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    card->setStyleSheet(QStringLiteral("#bookmarkCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(cs.onSurface, 0.03)), AppTheme::css(cs.outlineVariant)));
    outer->addWidget(card);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(8);
    const std::optional<QString> video = _youTubeId();
    if (video) {
        auto *thumb = new VideoThumb(card);
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_thumb = thumb;
        v->addWidget(thumb);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QLabel *icon = Kit::iconLabel(video ? QStringLiteral("smart_display") : QStringLiteral("link"), cs.secondaryText, 18, card);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_titleLabel = Kit::label(QString(), cs.onSurface, Kit::pt(14), QFont::DemiBold, card);
    m_titleLabel->setObjectName(QStringLiteral("bookmarkTitle"));
    m_titleLabel->setMinimumWidth(40);
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hostLabel = Kit::label(QString(), AppTheme::withOpacity(cs.secondaryText, 0.8), Kit::pt(11), QFont::Normal, card);
    m_hostLabel->setObjectName(QStringLiteral("bookmarkHost"));
    m_hostLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_hostLabel);
    row->addLayout(texts, 1);
    auto *del = new QToolButton(card);
    del->setObjectName(QStringLiteral("bookmarkDelete"));
    del->setIcon(MaterialIcons::icon(QStringLiteral("close"), cs.secondaryText, 16));
    del->setToolTip(QStringLiteral("Delete"));
    del->setAutoRaise(true);
    del->setFixedSize(24, 24);
    connect(del, &QToolButton::clicked, this, [this] {
        if (m_host.remove) m_host.remove();
    });
    row->addWidget(del, 0, Qt::AlignTop);
    v->addLayout(row);
    for (QLabel *l : card->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    redraw();
    if (video) loadThumbnail(*video);
    _fetchTitle();
}

NoteBookmarkBlock::~NoteBookmarkBlock() {
    // Answers still on their way are dropped with the manager.
    disconnect(m_net, nullptr, this, nullptr);
}

void NoteBookmarkBlock::_load(const std::optional<QString> &data) {
    const NoteBlockData::Bookmark b = NoteBlockData::parseBookmark(data.value_or(QString()));
    m_url = b.url;
    m_title = b.title;
}

QString NoteBookmarkBlock::hostLine() const {
    const QString norm = _normalized(m_url);
    if (norm.isEmpty()) return QString();
    const QUrl u(norm, QUrl::StrictMode);
    return u.isValid() && !u.host().isEmpty() ? u.host() : m_url;
}

QString NoteBookmarkBlock::titleLine() const {
    if (m_title && !m_title->trimmed().isEmpty()) return *m_title;
    if (!m_url.trimmed().isEmpty()) return hostLine();
    return QStringLiteral("Bookmark");
}

void NoteBookmarkBlock::redraw() {
    m_titleLabel->setText(titleLine());
    m_titleLabel->setToolTip(m_url);
    m_hostLabel->setText(hostLine());
}

void NoteBookmarkBlock::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) if (m_host.openUrl) m_host.openUrl(m_url);
}

void NoteBookmarkBlock::loadThumbnail(const QString &id) {
    const QString host = Preferences::instance().getString(kThumbnailHostKey).value_or(QStringLiteral("img.youtube.com"));
    const QUrl url(QStringLiteral("https://") + host + QStringLiteral("/vi/") + id + QStringLiteral("/0.jpg"));
    QNetworkReply *reply = m_net->get(plainGet(url));
    QTimer::singleShot(fetchLimitMs(), reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        QImage img;
        if (reply->error() == QNetworkReply::NoError) img.loadFromData(reply->read(8 * 1024 * 1024));
        if (auto *thumb = static_cast<VideoThumb *>(m_thumb)) thumb->setImage(img);
        m_thumbState = img.isNull() ? QStringLiteral("panel") : QStringLiteral("image");
    });
}

void NoteBookmarkBlock::_fetchTitle() {
    if ((m_title && !m_title->trimmed().isEmpty()) || m_url.trimmed().isEmpty() || _youTubeId()) {
        m_fetchDone = true;
        return;
    }
    const QUrl url(_normalized(m_url), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        QTimer::singleShot(0, this, [this] { Q_EMIT fetchEnded(); });
        return;
    }
    QNetworkReply *reply = m_net->get(plainGet(url));
    reply->setReadBufferSize(kMaxBody); // nothing beyond what is read waits in memory
    auto body = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    // The title stands near the top of a page: past 1 MiB the rest is not read.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, body, done] {
        if (*done) return;
        body->append(reply->read(kMaxBody - body->size()));
        m_bytesRead = body->size();
        if (body->size() >= kMaxBody) {
            *done = true;
            finishFetch(reply, *body);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, done] {
        reply->deleteLater();
        if (*done) return;
        *done = true;
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
            Q_EMIT fetchEnded();
            return;
        }
        body->append(reply->read(kMaxBody - body->size()));
        m_bytesRead = body->size();
        finishFetch(reply, *body);
    });
    QTimer::singleShot(fetchLimitMs(), reply, [reply, done] {
        if (!*done) reply->abort();
    });
}

void NoteBookmarkBlock::finishFetch(QNetworkReply *reply, const QByteArray &body) {
    QString text;
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"), QRegularExpression::CaseInsensitiveOption);
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QRegularExpressionMatch cm = charsetRe.match(contentType);
    bool decoded = false;
    if (cm.hasMatch()) {
        QStringDecoder dec(cm.captured(1).toLatin1().constData());
        if (dec.isValid()) {
            text = dec.decode(body);
            decoded = true;
        }
    }
    if (!decoded) text = QString::fromUtf8(body);
    static const QRegularExpression titleRe(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString title = titleRe.match(text).captured(1).trimmed();
    if (!title.isEmpty()) {
        m_title = title;
        redraw();
        m_host.setData(NoteBlockData::encodeBookmark(m_url, title));
        m_host.changed();
    }
    Q_EMIT fetchEnded();
}
