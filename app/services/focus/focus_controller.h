#pragma once
// Minimal focus-mode controller: the application-wide focus session the top-bar capsule and
// its pop-up show and drive. The focus subsystem replaces the blocking backend with its
// hosts-file blocker; until then the default backend refuses to start, saying why.
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/app_exception.h"

class QTimer;

// A failed write of the blocking list, with a readable message.
class HostBlockerException : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    HostBlockerException *clone() const override { return new HostBlockerException(*this); }
};

class FocusController : public QObject {
    Q_OBJECT
public:
    // What actually blocks the sites; each operation may fail with HostBlockerException.
    struct Backend {
        std::function<QFuture<bool>()> isBlocking;
        std::function<QFuture<void>(const QStringList &domains)> apply;
        std::function<QFuture<void>()> remove;
    };

    static FocusController &instance();
    explicit FocusController(Backend backend, QObject *parent = nullptr);
    ~FocusController() override;
    // The backend used until the focus subsystem installs its own.
    static Backend unavailableBackend();
    void setBackend(Backend backend) { m_backend = std::move(backend); }

    bool isActive() const { return m_active; }
    const QStringList &selectedDomains() const { return m_domains; }
    void setSelectedDomains(QStringList domains);
    std::optional<QDateTime> endTime() const { return m_endTime; }
    // "24:59" until the end time, empty without one.
    QString remainingLabel() const;
    static QString formatRemaining(qint64 seconds);

    // Reads whether the block is in place; loads the selected domains the first time.
    QFuture<void> refresh();
    // minutes < 1: no end time.
    QFuture<void> start(int minutes = 0);
    QFuture<void> stop();

Q_SIGNALS:
    void changed();

private:
    void startCountdown(int minutes);
    void cancelCountdown();

    Backend m_backend;
    bool m_active = false;
    bool m_domainsLoaded = false;
    QStringList m_domains;
    std::optional<QDateTime> m_endTime;
    QTimer *m_ticker = nullptr;
};
