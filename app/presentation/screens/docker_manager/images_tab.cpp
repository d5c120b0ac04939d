#include "presentation/screens/docker_manager/images_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/docker/docker_engine.h"
#include "presentation/screens/docker_manager/create_container_dialog.h"
#include "presentation/screens/docker_manager/docker_async.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace {
const QColor kImagesRed(0xEF4444);
const QColor kImagesOrange(0xF97316);
const QColor kPullBox(0x0D1117);
const QColor kPullText(0xABB2BF);

QString imagesText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }
} // namespace

_PullProgressDialog::_PullProgressDialog(QWidget *host, const QString &image, const QColor &accent, std::function<void()> onDone)
    : CardDialog(host, 460, QStringLiteral("pullProgressDialog")), m_image(image), m_accent(accent), m_onDone(std::move(onDone)) {
    setDismissible(false);
    QHBoxLayout *title = setTitle(QStringLiteral("cloud_download"), imagesText("dk_pulling") + QLatin1Char(' ') + image, accent);
    // Closing is how a running pull is cancelled.
    auto *close = Kit::iconButton(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, imagesText("dk_close"));
    close->setObjectName(QStringLiteral("pullClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    title->addWidget(close);
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setFixedHeight(3);
    bar->setTextVisible(false);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; } QProgressBar::chunk { background: %2; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.15)), AppTheme::css(accent)));
    m_bar = bar;
    content()->addWidget(bar);
    m_view = new QPlainTextEdit;
    m_view->setObjectName(QStringLiteral("pullLines"));
    m_view->setReadOnly(true);
    m_view->setFixedSize(400, 220);
    m_view->setFont(AppTheme::monospaceFont(9));
    m_view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border-radius: 8px; padding: 6px; }")
                              .arg(AppTheme::css(kPullBox), AppTheme::css(kPullText)));
    content()->addWidget(m_view, 0, Qt::AlignHCenter);
    actions()->addStretch(1);
    m_doneButton = Kit::filledButton(accent, QString(), imagesText("dk_done"));
    m_doneButton->setObjectName(QStringLiteral("pullDone"));
    m_doneButton->hide();
    connect(m_doneButton, &QPushButton::clicked, this, [this] {
        if (m_onDone) m_onDone();
    });
    actions()->addWidget(m_doneButton);
    // Closed in any way: the pull stops now, not only when the dialog is deleted later.
    connect(this, &ModalOverlay::closed, this, [this] { delete m_process.data(); });
    startPull();
}

_PullProgressDialog::~_PullProgressDialog() { delete m_process.data(); }

qint64 _PullProgressDialog::processId() const { return m_process ? m_process->processId() : 0; }

void _PullProgressDialog::startPull() {
    auto *process = new DockerProcess(DockerCommands::pull(m_image), this);
    m_process = process;
    auto later = [this](const QString &line) {
        QMetaObject::invokeMethod(this, [this, line] { append(line); }, Qt::QueuedConnection);
    };
    connect(process, &DockerProcess::outputLine, this, later);
    connect(process, &DockerProcess::errorLine, this, later);
    connect(process, &DockerProcess::ended, this, [this](int, const QString &) {
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    });
    connect(process, &DockerProcess::failedToStart, this, [this](const QString &message) {
        append(QStringLiteral("Error: ") + message);
        finish();
    });
    process->start();
}

void _PullProgressDialog::append(const QString &line) {
    m_lines << line;
    m_view->appendPlainText(line);
}

void _PullProgressDialog::finish() {
    m_done = true;
    m_bar->hide();
    m_doneButton->show();
}

_ImagesTab::_ImagesTab(const QColor &accent, bool isDark, QWidget *parent) : QWidget(parent), m_accent(accent), m_dark(isDark) {
    setObjectName(QStringLiteral("dockerImagesTab"));
    docker_async::paintPage(this, isDark);
    const auto &c = AppTheme::colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);
    auto *pullRow = new QHBoxLayout;
    m_pullEdit = new QLineEdit;
    m_pullEdit->setObjectName(QStringLiteral("dockerPullField"));
    m_pullEdit->setPlaceholderText(QStringLiteral("nginx:alpine, mysql:8.0, ..."));
    m_pullEdit->setFont(AppTheme::monospaceFont(10));
    m_pullEdit->addAction(MaterialIcons::icon(QStringLiteral("download"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    pullRow->addWidget(m_pullEdit, 1);
    auto *pull = Kit::filledButton(accent, QStringLiteral("cloud_download"), imagesText("dk_pull"));
    pull->setObjectName(QStringLiteral("dockerPull"));
    connect(pull, &QPushButton::clicked, this, [this] { pullImage(m_pullEdit->text()); });
    pullRow->addWidget(pull);
    v->addLayout(pullRow);
    m_middle = new QVBoxLayout;
    v->addLayout(m_middle, 1);
    auto *pruneButton = Kit::outlinedButton(kImagesRed, QStringLiteral("cleaning_services"),
                                            QStringLiteral("docker system prune (") + imagesText("dk_prune_unused_images") + QLatin1Char(')'));
    pruneButton->setObjectName(QStringLiteral("dockerPrune"));
    pruneButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(pruneButton, &QPushButton::clicked, this, &_ImagesTab::prune);
    v->addWidget(pruneButton);
    render();
    QMetaObject::invokeMethod(this, [this] { loadImages(); }, Qt::QueuedConnection);
}

void _ImagesTab::snack(const QString &text, const QColor &color) { FloatingMessage::show(this, text, 3000, color); }

void _ImagesTab::loadImages() {
    m_loading = true;
    m_error.reset();
    render();
    auto failed = [this](const QString &message, bool) {
        m_loading = false;
        m_error = message;
        render();
    };
    docker_async::whenDone(this, DockerApi::isAvailable(), [this, failed](bool available) {
        if (available) {
            docker_async::whenDone(
                this, DockerApi::images(),
                [this](const QList<Json> &entries) {
                    m_images = DockerAnswers::imagesFromEntries(entries);
                    m_loading = false;
                    render();
                },
                failed);
            return;
        }
        docker_async::whenDone(
            this, DockerBin::runOnce(DockerCommands::listImages()),
            [this](const DockerRunResult &r) {
                m_loading = false;
                if (r.exitCode != 0)
                    m_error = dockerEngineHint(QStringLiteral("dk_sandbox_api_then_refresh"));
                else
                    m_images = DockerAnswers::imagesFromProgram(r.stdOut);
                render();
            },
            failed);
    }, failed);
}

void _ImagesTab::pullImage(const QString &reference) {
    const QString ref = reference.trimmed();
    if (ref.isEmpty()) return;
    QPointer<_ImagesTab> self(this);
    auto dialog = std::make_shared<QPointer<_PullProgressDialog>>();
    *dialog = new _PullProgressDialog(this, ref, m_accent, [self, dialog] {
        if (*dialog) (*dialog)->close();
        if (self) self->loadImages();
    });
    (*dialog)->open();
}

void _ImagesTab::removeImage(const QString &id, const QString &reference) {
    ConfirmSpec spec;
    spec.title = imagesText("dk_remove_image_q");
    spec.text = imagesText("dk_image") + QStringLiteral(": ") + reference + QStringLiteral("\nID: ") + id;
    spec.cancelText = imagesText("dk_cancel");
    spec.confirmText = imagesText("dk_delete");
    spec.confirmColor = kImagesRed;
    askConfirm(this, spec).then(this, [this, id](bool yes) {
        if (!yes) return;
        auto unavailable = [this](const QString &message, bool) {
            snack(imagesText("dk_docker_unavailable") + QStringLiteral(": ") + message, kImagesOrange);
            loadImages();
        };
        docker_async::whenDone(this, DockerApi::isAvailable(), [this, id, unavailable](bool available) {
            if (available) {
                docker_async::whenDone(
                    this, DockerApi::removeImage(id),
                    [this](bool ok) {
                        if (!ok) snack(imagesText("dk_remove_image_failed_api"), kImagesRed);
                        loadImages();
                    },
                    unavailable);
                return;
            }
            docker_async::whenDone(
                this, DockerBin::runOnce(DockerCommands::removeImage(id)),
                [this](const DockerRunResult &r) {
                    if (r.exitCode != 0) snack(imagesText("dk_remove_image_failed") + QStringLiteral(": ") + r.stdErr, kImagesRed);
                    loadImages();
                },
                unavailable);
        }, unavailable);
    });
}

void _ImagesTab::prune() {
    ConfirmSpec spec;
    spec.title = imagesText("dk_prune_all_q");
    spec.text = imagesText("dk_prune_all_desc");
    spec.cancelText = imagesText("dk_cancel");
    spec.confirmText = imagesText("dk_prune");
    spec.confirmColor = kImagesRed;
    askConfirm(this, spec).then(this, [this](bool yes) {
        if (!yes) return;
        // Through the program even when the API answers; only a start failure is told.
        docker_async::whenDone(
            this, DockerBin::run(DockerCommands::prune(), 0), [](const DockerRunResult &) {},
            [this](const QString &message, bool startFailure) {
                if (startFailure) snack(imagesText("dk_docker_unavailable") + QStringLiteral(": ") + message, kImagesOrange);
            });
        loadImages();
    });
}

void _ImagesTab::createContainerFromImage(const QString &reference) {
    auto *dialog = new _CreateContainerDialog(this, m_accent, reference, [] {});
    dialog->open();
}

void _ImagesTab::render() {
    if (m_body) {
        m_middle->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr); // out of the tree now; deleted once its own signals are done
        m_body->deleteLater();
    }
    const auto &c = AppTheme::colors();
    QWidget *body = nullptr;
    if (m_loading) {
        body = new QWidget;
        auto *v = new QVBoxLayout(body);
        v->addStretch(1);
        v->addWidget(new BusySpinner(28, m_accent), 0, Qt::AlignHCenter);
        v->addStretch(1);
    } else if (m_error || m_images.isEmpty()) {
        body = new QWidget;
        auto *v = new QVBoxLayout(body);
        v->addStretch(1);
        auto *text = Kit::label(m_error.value_or(imagesText("dk_no_images")), c.onSurfaceVariant, 13);
        text->setObjectName(QStringLiteral("dockerImagesMessage"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(text);
        v->addStretch(1);
    } else {
        QList<QWidget *> cards;
        for (const auto &img : m_images) cards << imageCard(img);
        body = docker_async::cardList(QStringLiteral("dockerImageList"), m_dark, cards, 8);
    }
    m_body = body;
    m_middle->addWidget(body, 1);
    Q_EMIT changed();
}

QWidget *_ImagesTab::imageCard(const DockerImage &img) {
    const auto &c = AppTheme::colors();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("dockerImageCard"));
    card->setStyleSheet(QStringLiteral("QFrame#dockerImageCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(AppTheme::css(m_dark ? QColor(0x161B22) : QColor(Qt::white)),
                                 AppTheme::css(AppTheme::withOpacity(c.outline, 0.3))));
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->addWidget(Kit::iconTile(QStringLiteral("layers"), m_accent, 20, 36, 8));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *repo = Kit::label(img.repository, c.onSurface, 14, QFont::Bold);
    repo->setObjectName(QStringLiteral("dockerImageRepository"));
    titleRow->addWidget(repo);
    auto *tag = Kit::badge(img.tag, m_accent, 11, QFont::DemiBold, {.tint = 0.14, .radius = 6, .padY = 1, .padX = 6});
    tag->setFont(AppTheme::monospaceFont(8));
    titleRow->addWidget(tag);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto *meta = Kit::label(img.size + QStringLiteral(" · ID: ") + img.id + QStringLiteral(" · ") + img.created, c.onSurfaceVariant, 12);
    meta->setObjectName(QStringLiteral("dockerImageMeta"));
    texts->addWidget(meta);
    h->addLayout(texts, 1);
    const QString ref = img.reference(), id = img.id;
    auto *create = Kit::iconButton(QStringLiteral("play_circle"), m_accent, imagesText("dk_create_container_from_image_tip"), 22);
    create->setObjectName(QStringLiteral("dockerImageCreate"));
    connect(create, &QPushButton::clicked, this, [this, ref] { createContainerFromImage(ref); });
    auto *remove = Kit::iconButton(QStringLiteral("delete"), kImagesRed, imagesText("dk_delete"), 22);
    remove->setObjectName(QStringLiteral("dockerImageRemove"));
    connect(remove, &QPushButton::clicked, this, [this, id, ref] { removeImage(id, ref); });
    h->addWidget(create);
    h->addWidget(remove);
    return card;
}
