#include "domain/services/ssh/host_key_prompt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QPushButton>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/ssh/known_hosts_store.h"

namespace {
QMutex g_defaultMutex;
std::shared_ptr<HostKeyPrompt> g_default;
} // namespace

std::shared_ptr<HostKeyPrompt> HostKeyPrompt::defaultInstance() {
    QMutexLocker lock(&g_defaultMutex);
    if (!g_default) {
        const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr &&
                         QGuiApplication::platformName() != QLatin1String("offscreen") &&
                         QGuiApplication::platformName() != QLatin1String("minimal");
        if (gui)
            g_default = std::make_shared<HostKeyDialogPrompt>();
        else
            g_default = std::make_shared<ProgrammableHostKeyPrompt>(false);
    }
    return g_default;
}

void HostKeyPrompt::setDefaultInstance(std::shared_ptr<HostKeyPrompt> prompt) {
    QMutexLocker lock(&g_defaultMutex);
    g_default = std::move(prompt);
}

QString HostKeyDialogPrompt::questionText(const HostKeyQuestion &q) {
    return tr_("ssh_hostkey_unknown_text").arg(KnownHostsStore::hostLabel(q.host, q.port), q.keyType, q.fingerprint);
}

QFuture<bool> HostKeyDialogPrompt::ask(const HostKeyQuestion &question) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto *box = new QMessageBox(QMessageBox::Warning, tr_("ssh_hostkey_unknown_title"), questionText(question),
                                QMessageBox::NoButton, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("hostKeyPromptDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text's "&&": a button takes a single "&" as a mnemonic.
    QPushButton *trust = box->addButton(tr_("ssh_hostkey_trust"), QMessageBox::AcceptRole);
    trust->setObjectName(QStringLiteral("trustButton"));
    QPushButton *cancel = box->addButton(tr_("ssh_hostkey_cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);

    auto answered = std::make_shared<bool>(false);
    auto finish = [promise, answered](bool ok) {
        if (*answered) return;
        *answered = true;
        promise->addResult(ok);
        promise->finish();
    };
    QObject::connect(box, &QMessageBox::buttonClicked, box, [finish, trust](QAbstractButton *b) { finish(b == trust); });
    QObject::connect(box, &QObject::destroyed, [finish] { finish(false); });
    box->open();
    return promise->future();
}

void ProgrammableHostKeyPrompt::setAnswer(bool answer) {
    QMutexLocker lock(&m_mutex);
    m_answer = answer;
}

void ProgrammableHostKeyPrompt::setHandler(std::function<QFuture<bool>(const HostKeyQuestion &)> handler) {
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

QList<HostKeyQuestion> ProgrammableHostKeyPrompt::questions() const {
    QMutexLocker lock(&m_mutex);
    return m_questions;
}

QFuture<bool> ProgrammableHostKeyPrompt::ask(const HostKeyQuestion &question) {
    std::function<QFuture<bool>(const HostKeyQuestion &)> handler;
    bool answer;
    {
        QMutexLocker lock(&m_mutex);
        m_questions << question;
        handler = m_handler;
        answer = m_answer;
    }
    return handler ? handler(question) : async::ready(answer);
}
