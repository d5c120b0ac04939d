#include "presentation/screens/rest_client/rest_postman_import_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/dotted_border_box.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using PostmanCollection::Draft;

namespace {

const QColor kAccent{0xEF, 0x6C, 0x00};
using AccentColors::kGreen;

QColor methodColor(const QString &method) {
    static const QHash<QString, QColor> colors{{QStringLiteral("GET"), QColor(0x10, 0xB9, 0x81)},
                                              {QStringLiteral("POST"), QColor(0xF5, 0x9E, 0x0B)},
                                              {QStringLiteral("PUT"), QColor(0x3B, 0x82, 0xF6)},
                                              {QStringLiteral("PATCH"), QColor(0x8B, 0x5C, 0xF6)},
                                              {QStringLiteral("DELETE"), QColor(0xEF, 0x44, 0x44)}};
    return colors.value(method, QColor(0x6B, 0x72, 0x80));
}

QColor tinted(QColor c, qreal alpha) {
    c.setAlphaF(alpha);
    return c;
}

// A row of the list: a tap anywhere flips the draft.
class DraftRow : public QWidget {
public:
    std::function<void()> onTap;
    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onTap) onTap();
    }
};

// What a read gives the dialog: the file, or the message to show.
struct ReadOutcome {
    std::optional<PostmanCollection::File> file;
    QString error;
};

ReadOutcome readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {std::nullopt, tr_("rest_read_file_failed") + QStringLiteral(": ") + f.errorString()};
    try {
        return {PostmanCollection::read(f.readAll()), QString()};
    } catch (const PostmanCollection::ReadError &e) {
        switch (e.kind()) {
        case PostmanCollection::ReadError::Kind::notPostman: return {std::nullopt, tr_("rest_not_valid_postman_v2")};
        case PostmanCollection::ReadError::Kind::noRequests: return {std::nullopt, tr_("rest_no_requests_in_collection")};
        case PostmanCollection::ReadError::Kind::unreadable: break;
        }
        return {std::nullopt, tr_("rest_read_file_failed") + QStringLiteral(": ") + e.message()};
    }
}

// One import in flight: the collection with its folders and requests in one store write, then
// the environment.
struct ImportRun {
    ApiWorkspaceProvider *store = nullptr;
    QString name;
    QList<Json> variables;
    int saved = 0;
    QPromise<int> promise;

    void finish() {
        promise.addResult(saved);
        promise.finish();
    }
};

void importEnvironment(const std::shared_ptr<ImportRun> &run) {
    const QList<EnvVariable> vars = PostmanCollection::environmentVariables(run->variables);
    if (run->variables.isEmpty()) return run->finish();
    run->store->createEnvironment(run->name)
        .then(qApp,
              [run, vars](const ApiEnvironment &env) {
                  ApiWorkspaceProvider *store = run->store;
                  return store->updateEnvironment(env.copyWith(vars)).then(qApp, [store, id = env.id] {
                      return store->setActiveEnvironment(id);
                  });
              })
        .unwrap()
        .then(qApp, [run] { run->finish(); })
        .onFailed(qApp, [run] { run->finish(); });
}

} // namespace

namespace RestPostmanImport {

QFuture<int> run(ApiWorkspaceProvider &store, const QString &collectionName, const QList<Json> &variables,
                 const QList<Draft> &drafts) {
    // The store gives the folders and requests real ids.
    auto [folders, requests] = PostmanCollection::importRecords(drafts);
    auto run = std::make_shared<ImportRun>();
    run->store = &store;
    run->name = collectionName;
    run->variables = variables;
    run->promise.start();
    QFuture<int> result = run->promise.future();
    const int count = int(requests.size());
    store.createCollectionWith(collectionName, std::move(folders), std::move(requests))
        .then(qApp,
              [run, count](const ApiCollection &) {
                  run->saved = count;
                  importEnvironment(run);
              })
        .onFailed(qApp, [run] { run->finish(); });
    return result;
}

} // namespace RestPostmanImport

RestPostmanImportDialog::RestPostmanImportDialog(QWidget *host, ApiWorkspaceProvider &store, Imported onImported,
                                                 std::optional<QString> initialPath)
    : CardDialog(host, 640, QStringLiteral("restPostmanImportDialog")), m_store(store), m_onImported(std::move(onImported)) {
    const auto &c = AppTheme::colors();
    setFixedHeightFraction(0.85);
    QHBoxLayout *title = setTitle(QStringLiteral("api"), QStringLiteral("Import Postman Collection"), kAccent);
    m_all = Kit::textButton(tr_("rest_all_short"));
    m_all->setObjectName(QStringLiteral("restPmAll"));
    connect(m_all, &QPushButton::clicked, this, [this] { selectAll(true); });
    m_clear = Kit::textButton(tr_("rest_clear_short"));
    m_clear->setObjectName(QStringLiteral("restPmClear"));
    connect(m_clear, &QPushButton::clicked, this, [this] { selectAll(false); });
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("rest_close"), 18);
    close->setObjectName(QStringLiteral("restPmClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The title keeps one line beside the buttons.
    if (auto *t = findChild<QLabel *>(QStringLiteral("dialogTitle"))) t->setWordWrap(false);
    title->addWidget(m_all);
    title->addWidget(m_clear);
    title->addWidget(close);
    content()->addWidget(Kit::label(QStringLiteral("Format .json — Postman Collection v2.0 / v2.1"), c.onSurfaceVariant, 12));

    m_area = new QWidget;
    m_areaLayout = new QVBoxLayout(m_area);
    m_areaLayout->setContentsMargins(0, 0, 0, 0);
    m_areaLayout->setSpacing(10);
    content()->addWidget(m_area, 1);

    m_count = Kit::label(QString(), c.onSurfaceVariant, 12);
    m_count->setObjectName(QStringLiteral("restPmCount"));
    actions()->addWidget(m_count);
    actions()->addStretch(1);
    auto *cancel = Kit::textButton(tr_("rest_cancel"));
    cancel->setObjectName(QStringLiteral("restPmCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(cancel);
    m_main = Kit::filledButton(kAccent, QStringLiteral("folder_open"), tr_("rest_choose_json_file"));
    m_main->setObjectName(QStringLiteral("restPmImport"));
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_drafts)
            doImport();
        else
            pickFile();
    });
    actions()->addWidget(m_main);

    // The drop highlight over the whole card; it takes no pointer events.
    m_dropLayer = new QWidget(panel());
    m_dropLayer->setObjectName(QStringLiteral("restPmDropLayer"));
    m_dropLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropLayer->setAttribute(Qt::WA_StyledBackground);
    m_dropLayer->setStyleSheet(QStringLiteral("#restPmDropLayer { background: %1; border: 2px solid %2; border-radius: 16px; }")
                                   .arg(AppTheme::css(tinted(kAccent, 0.10)), AppTheme::css(kAccent)));
    auto *dl = new QVBoxLayout(m_dropLayer);
    dl->addStretch(1);
    dl->addWidget(Kit::iconLabel(QStringLiteral("file_download"), kAccent, 40), 0, Qt::AlignHCenter);
    dl->addWidget(Kit::label(tr_("rest_drop_here"), kAccent, 15, QFont::Bold), 0, Qt::AlignHCenter);
    dl->addWidget(Kit::label(tr_("rest_drop_hint"), c.onSurfaceVariant, 12), 0, Qt::AlignHCenter);
    dl->addStretch(1);
    m_dropLayer->hide();
    panel()->installEventFilter(this);
    setAcceptDrops(true);

    rebuild();
    if (initialPath) {
        const QPointer<RestPostmanImportDialog> self(this);
        const QString path = *initialPath;
        QTimer::singleShot(0, this, [self, path] {
            if (self) self->loadFromPath(path);
        });
    }
}

QFuture<void> RestPostmanImportDialog::loadFromPath(const QString &path) {
    m_loading = true;
    m_error.clear();
    rebuild();
    const QPointer<RestPostmanImportDialog> self(this);
    return QtConcurrent::run([path] { return readFile(path); }).then(this, [self](const ReadOutcome &outcome) {
        if (!self) return;
        self->m_loading = false;
        if (outcome.file) {
            self->m_collectionName = outcome.file->collectionName;
            self->m_envVars = outcome.file->variables;
            self->m_drafts = outcome.file->drafts;
        } else {
            self->m_error = outcome.error;
        }
        self->rebuild();
    });
}

void RestPostmanImportDialog::dropFiles(const QStringList &paths) {
    setDragging(false);
    if (paths.isEmpty()) return;
    QString chosen = paths.first();
    for (const QString &p : paths)
        if (p.toLower().endsWith(QLatin1String(".json"))) {
            chosen = p;
            break;
        }
    if (chosen.toLower().endsWith(QLatin1String(".json"))) {
        loadFromPath(chosen);
        return;
    }
    m_error = tr_("rest_drop_only_json");
    rebuild();
}

void RestPostmanImportDialog::pickFile() {
    const QPointer<RestPostmanImportDialog> self(this);
    FilePicker::openFile(this, QStringLiteral("Import Postman Collection"), {QStringLiteral("Postman Collection (*.json)"), {}})
        .then(this, [self](const std::optional<QString> &path) {
            if (self && path) self->loadFromPath(*path);
        })
        .onFailed(this, [] {});
}

void RestPostmanImportDialog::doImport() {
    if (!m_drafts || m_loading || selectedCount() == 0) return;
    m_loading = true;
    rebuild();
    const QString name = m_collectionName.value_or(QStringLiteral("Imported Collection"));
    const QPointer<RestPostmanImportDialog> self(this);
    const Imported done = m_onImported;
    RestPostmanImport::run(m_store, name, m_envVars, *m_drafts).then(qApp, [self, done, name](int count) {
        if (!self) return;
        self->close();
        if (done) done(name, count);
    });
}

void RestPostmanImportDialog::setMethodFilter(const QString &key) {
    m_methodFilter = key;
    rebuild();
}

void RestPostmanImportDialog::selectAll(bool selected) {
    if (!m_drafts) return;
    for (Draft &d : *m_drafts) d.selected = selected;
    rebuild();
}

void RestPostmanImportDialog::setSelected(int draftIndex, bool selected) {
    if (!m_drafts || draftIndex < 0 || draftIndex >= m_drafts->size()) return;
    (*m_drafts)[draftIndex].selected = selected;
    rebuild();
}

int RestPostmanImportDialog::selectedCount() const {
    if (!m_drafts) return 0;
    return int(std::count_if(m_drafts->cbegin(), m_drafts->cend(), [](const Draft &d) { return d.selected; }));
}

QList<int> RestPostmanImportDialog::filtered() const {
    QList<int> out;
    if (!m_drafts) return out;
    for (int i = 0; i < m_drafts->size(); ++i)
        if (m_methodFilter == QLatin1String("ALL") || (*m_drafts)[i].method == m_methodFilter) out << i;
    return out;
}

void RestPostmanImportDialog::rebuild() {
    // Off the layout at once (a row may be the widget being tapped), deleted later.
    Kit::clearLayout(m_areaLayout);
    m_all->setVisible(m_drafts.has_value());
    m_clear->setVisible(m_drafts.has_value());
    if (!m_drafts && !m_loading && m_error.isEmpty()) m_areaLayout->addWidget(buildHelpBox());
    if (m_drafts && !m_envVars.isEmpty()) {
        QStringList keys;
        for (const Json &v : m_envVars) {
            const auto k = v.find("key");
            keys << (k->is_string() ? QString::fromStdString(k->get<std::string>()) : QString::fromStdString(k->dump()));
        }
        auto *box = new QLabel(QStringLiteral("%1 (%2)").arg(trCount_(m_envVars.size(), "rest_env_var_will_import"), keys.join(QStringLiteral(", "))));
        box->setObjectName(QStringLiteral("restPmVariables"));
        box->setWordWrap(true);
        box->setStyleSheet(QStringLiteral("#restPmVariables { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 8px; }")
                               .arg(AppTheme::css(kGreen), AppTheme::css(tinted(kGreen, 0.08)), AppTheme::css(tinted(kGreen, 0.3))));
        m_areaLayout->addWidget(box);
    }
    if (QWidget *chips = buildChips()) m_areaLayout->addWidget(chips);
    m_areaLayout->addWidget(buildBody(), 1);
    rebuildFooter();
}

void RestPostmanImportDialog::rebuildFooter() {
    const auto &c = AppTheme::colors();
    m_count->setVisible(m_drafts.has_value());
    if (m_drafts)
        m_count->setText(QStringLiteral("%1 %2 %3").arg(selectedCount()).arg(tr_("rest_of"), trCount_(m_drafts->size(), "rest_requests_selected")));
    const QString icon = m_drafts ? QStringLiteral("file_download") : QStringLiteral("folder_open");
    m_main->setText(Kit::buttonText(m_drafts ? QStringLiteral("Import %1 Request").arg(selectedCount()) : tr_("rest_choose_json_file")));
    Kit::setButtonIcon(m_main, m_loading ? QStringLiteral("hourglass_empty") : icon, Qt::white);
    m_main->setEnabled(!m_loading && (!m_drafts || selectedCount() > 0));
    Q_UNUSED(c);
}

QWidget *RestPostmanImportDialog::buildHelpBox() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("restPmHelp"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#restPmHelp { background: %1; border-radius: 10px; }").arg(AppTheme::css(tinted(kAccent, 0.06))));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(12, 10, 12, 10);
    v->addWidget(Kit::label(tr_("rest_how_to_export_postman"), c.onSurface, 12, QFont::Bold));
    v->addWidget(Kit::paragraph(tr_("rest_export_postman_steps"), c.onSurfaceVariant, 12));
    auto *badges = new QWidget;
    auto *flow = new FlowLayout(badges, 6);
    const auto badge = [&](const QString &text, const QColor &color) {
        flow->addWidget(Kit::badge(text, color, 10, QFont::DemiBold, {}, badges));
    };
    badge(QStringLiteral("GET/POST/PUT/PATCH/DELETE"), kAccent);
    badge(QStringLiteral("Nested Folders"), kAccent);
    badge(QStringLiteral("Request Body"), kAccent);
    badge(QStringLiteral("Collection Name"), kAccent);
    badge(QStringLiteral("Environment Variables"), kGreen);
    v->addWidget(badges);
    return box;
}

QWidget *RestPostmanImportDialog::buildChips() {
    if (!m_drafts) return nullptr;
    QStringList methods;
    QHash<QString, int> counts;
    for (const Draft &d : *m_drafts) {
        if (!counts.contains(d.method)) methods << d.method;
        ++counts[d.method];
    }
    if (methods.size() <= 1) return nullptr;
    const auto &c = AppTheme::colors();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("restPmChips"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(40);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const auto chip = [&](const QString &key, const QString &label, const QColor &color) {
        const bool on = m_methodFilter == key;
        auto *b = new QPushButton(label, row);
        b->setObjectName(QStringLiteral("restPmChip_") + key);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 4px 10px; font-size: 11px; font-weight: 600; }")
                             .arg(AppTheme::css(on ? QColor(Qt::white) : c.onSurfaceVariant), AppTheme::css(on ? color : QColor(Qt::transparent)),
                                  AppTheme::css(on ? color : c.outlineVariant)));
        connect(b, &QPushButton::clicked, this, [this, key] { QTimer::singleShot(0, this, [this, key] { setMethodFilter(key); }); });
        h->addWidget(b);
    };
    chip(QStringLiteral("ALL"), QStringLiteral("%1 (%2)").arg(tr_("rest_all_short")).arg(m_drafts->size()), kAccent);
    for (const QString &m : methods) chip(m, QStringLiteral("%1 (%2)").arg(m).arg(counts.value(m)), methodColor(m));
    h->addStretch(1);
    scroll->setWidget(row);
    return scroll;
}

QWidget *RestPostmanImportDialog::buildBody() {
    const auto &c = AppTheme::colors();
    if (m_loading) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("restPmReading"));
        auto *v = new QVBoxLayout(w);
        v->addStretch(1);
        v->addWidget(new BusySpinner(28, kAccent, w), 0, Qt::AlignHCenter);
        v->addWidget(Kit::label(tr_("rest_reading_file"), c.onSurfaceVariant, 13), 0, Qt::AlignHCenter);
        v->addStretch(1);
        w->setMinimumHeight(180);
        return w;
    }
    if (!m_error.isEmpty()) {
        auto *w = new QWidget;
        auto *v = new QVBoxLayout(w);
        v->addStretch(1);
        v->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 36), 0, Qt::AlignHCenter);
        auto *text = Kit::paragraph(m_error, c.error, 13);
        text->setObjectName(QStringLiteral("restPmError"));
        text->setAlignment(Qt::AlignHCenter);
        v->addWidget(text);
        auto *again = Kit::outlinedButton(kAccent, QStringLiteral("folder_open"), tr_("rest_choose_another_file"));
        again->setObjectName(QStringLiteral("restPmChooseAnother"));
        connect(again, &QPushButton::clicked, this, &RestPostmanImportDialog::pickFile);
        v->addWidget(again, 0, Qt::AlignHCenter);
        v->addStretch(1);
        w->setMinimumHeight(180);
        return w;
    }
    if (!m_drafts) {
        auto *zone = new Kit::DottedBorderBox(m_dragging ? kAccent : c.outline);
        zone->setObjectName(QStringLiteral("restPmDropZone"));
        zone->setMinimumHeight(160);
        auto *v = new QVBoxLayout(zone);
        v->addStretch(1);
        v->addWidget(Kit::iconLabel(m_dragging ? QStringLiteral("file_download") : QStringLiteral("upload_file"), kAccent, 36), 0,
                     Qt::AlignHCenter);
        v->addWidget(Kit::label(tr_("rest_drop_json_here"), c.onSurface, 13, QFont::DemiBold), 0, Qt::AlignHCenter);
        v->addWidget(Kit::label(tr_("rest_or_click_to_browse"), c.onSurfaceVariant, 12), 0, Qt::AlignHCenter);
        v->addStretch(1);
        connect(zone, &Kit::DottedBorderBox::clicked, this, &RestPostmanImportDialog::pickFile);
        return zone;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("restPmList"));
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    for (int i : filtered()) v->addWidget(buildRow(i));
    v->addStretch(1);
    return list;
}

QWidget *RestPostmanImportDialog::buildRow(int index) {
    const auto &c = AppTheme::colors();
    const Draft &d = (*m_drafts)[index];
    const QColor color = methodColor(d.method);
    auto *row = new DraftRow;
    row->setObjectName(QStringLiteral("restPmRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(d.selected ? QStringLiteral("#restPmRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                        .arg(AppTheme::css(tinted(color, 0.07)), AppTheme::css(tinted(color, 0.45)))
                                  : QStringLiteral("#restPmRow { border: 1px solid %1; border-radius: 8px; }").arg(AppTheme::css(c.outlineVariant)));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 10, 6);
    h->setSpacing(8);
    auto *check = new QCheckBox(row);
    check->setChecked(d.selected);
    connect(check, &QCheckBox::toggled, this, [this, index](bool on) {
        QTimer::singleShot(0, this, [this, index, on] { setSelected(index, on); });
    });
    h->addWidget(check, 0, Qt::AlignTop);
    Kit::BadgeLook look;
    look.tint = 0.15;
    auto *method = Kit::badge(d.method, color, 10, QFont::Bold, look, row);
    // One width for every method, so the names line up.
    method->setMinimumWidth(58);
    method->setAlignment(Qt::AlignCenter);
    h->addWidget(method, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = Kit::label(d.name, c.onSurface, 13, QFont::DemiBold, row);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    if (!d.url.isEmpty()) {
        auto *url = Kit::label(d.url, c.onSurfaceVariant, 11, QFont::Normal, row);
        url->setFont(AppTheme::monospaceFont(8));
        url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(url);
    }
    const QString preview = d.bodyPreview();
    if (!d.folder.isEmpty() || preview != QLatin1String("no body")) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        if (!d.folder.isEmpty()) {
            line->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.onSurfaceVariant, 12, row));
            line->addWidget(Kit::label(d.folder, c.onSurfaceVariant, 11, QFont::Normal, row));
        }
        if (preview != QLatin1String("no body")) {
            auto *b = Kit::badge(preview, kAccent, 10, QFont::Normal, {}, row);
            b->setObjectName(QStringLiteral("restPmBodyBadge"));
            line->addWidget(b);
        }
        line->addStretch(1);
        texts->addLayout(line);
    }
    if (!d.lineBreakHeaders.isEmpty()) {
        QStringList names;
        for (QString n : d.lineBreakHeaders) names << n.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        auto *warning = Kit::paragraph(tr_("rest_pm_header_line_break").arg(names.join(QStringLiteral(", "))), c.error, 11, QFont::Normal, row);
        warning->setObjectName(QStringLiteral("restPmHeaderWarning"));
        texts->addWidget(warning);
    }
    h->addLayout(texts, 1);
    row->onTap = [this, index] {
        QTimer::singleShot(0, this, [this, index] {
            if (m_drafts && index < m_drafts->size()) setSelected(index, !(*m_drafts)[index].selected);
        });
    };
    return row;
}

void RestPostmanImportDialog::setDragging(bool on) {
    if (m_dragging == on) return;
    m_dragging = on;
    m_dropLayer->setGeometry(panel()->rect());
    m_dropLayer->setVisible(on);
    m_dropLayer->raise();
    if (!m_drafts && !m_loading && m_error.isEmpty()) rebuild();
}

bool RestPostmanImportDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == panel() && event->type() == QEvent::Resize) m_dropLayer->setGeometry(panel()->rect());
    return CardDialog::eventFilter(watched, event);
}

void RestPostmanImportDialog::dragEnterEvent(QDragEnterEvent *event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDragging(true);
}

void RestPostmanImportDialog::dragLeaveEvent(QDragLeaveEvent *) { setDragging(false); }

void RestPostmanImportDialog::dropEvent(QDropEvent *event) {
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    dropFiles(paths);
}
