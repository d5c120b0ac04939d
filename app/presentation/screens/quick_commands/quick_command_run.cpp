#include "presentation/screens/quick_commands/quick_command_run.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMutex>
#include <QPointer>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_connector.h"

// What the connection's worker hands to the UI thread.
struct QuickCommandRunFeed {
    QMutex lock;
    QByteArray out;
    QByteArray err;
    bool posted = false; // a drain is on its way
};

QuickCommandRun::QuickCommandRun() : QObject(QCoreApplication::instance()), m_feed(std::make_shared<QuickCommandRunFeed>()) {}

QuickCommandRun::~QuickCommandRun() = default;

QuickCommandRun *QuickCommandRun::start(const ConnectionProfile &server, const QString &commandLine, Connect connect) {
    auto *run = new QuickCommandRun;
    run->run(server, commandLine, connect ? connect : Connect(&SshConnector::connectFromProfile));
    return run;
}

QString QuickCommandRun::decodeChunk(QByteArray &carry, const QByteArray &chunk) {
    QByteArray bytes = carry.isEmpty() ? chunk : carry + chunk;
    const qsizetype tail = utf8::cutCharacter(bytes);
    carry = bytes.right(tail);
    bytes.chop(tail);
    return utf8::toText(bytes);
}

void QuickCommandRun::run(const ConnectionProfile &server, const QString &commandLine, const Connect &connect) {
    QFuture<std::shared_ptr<SshClient>> opening;
    try {
        opening = connect(server);
    } catch (...) {
        const QString why = displayMessage(std::current_exception());
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                emit failed(why);
                deleteLater();
            },
            Qt::QueuedConnection);
        return;
    }
    async::ended(opening).then(this, [this, opening, commandLine] {
        try {
            m_client = async::take(opening);
            if (!m_client) throw AppException(QStringLiteral("no connection"));
        } catch (...) {
            emit failed(displayMessage(std::current_exception()));
            deleteLater();
            return;
        }
        std::weak_ptr<QuickCommandRunFeed> weak = m_feed;
        QPointer<QuickCommandRun> self(this);
        SshExecOptions options;
        options.onStdOut = [weak, self](const QByteArray &b) {
            const auto feed = weak.lock();
            if (!feed) return;
            QMutexLocker hold(&feed->lock);
            feed->out += b;
            if (feed->posted) return;
            feed->posted = true;
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->drain();
                },
                Qt::QueuedConnection);
        };
        options.onStdErr = [weak](const QByteArray &b) {
            if (const auto feed = weak.lock()) {
                QMutexLocker hold(&feed->lock);
                feed->err += b;
            }
        };
        QFuture<SshExecResult> running = m_client->exec(commandLine, options);
        async::ended(running).then(this, [this, running] {
            drain();
            QByteArray err;
            {
                QMutexLocker hold(&m_feed->lock);
                err = std::exchange(m_feed->err, {});
            }
            try {
                const SshExecResult result = async::take(running);
                if (!m_carry.isEmpty()) emit output(utf8::toText(std::exchange(m_carry, {})));
                emit finished(result.exitCode == -1 ? 0 : result.exitCode, err.isEmpty() ? QString() : utf8::toText(err));
            } catch (...) {
                emit failed(displayMessage(std::current_exception()));
            }
            end();
        });
    });
}

void QuickCommandRun::drain() {
    QByteArray out;
    {
        QMutexLocker hold(&m_feed->lock);
        out = std::exchange(m_feed->out, {});
        m_feed->posted = false;
    }
    if (out.isEmpty()) return;
    const QString text = decodeChunk(m_carry, out);
    if (!text.isEmpty()) emit output(text);
}

void QuickCommandRun::end() {
    if (!m_client) {
        deleteLater();
        return;
    }
    QFuture<void> closing = m_client->close();
    m_client.reset();
    async::ended(closing).then(this, [this] { deleteLater(); });
}
