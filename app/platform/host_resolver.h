#pragma once
// The platform's DNS lookup: all addresses of a name, of every family, in the resolver's order.
// The system backend asks getaddrinfo through QHostInfo; tests put in a scripted backend for the
// answers a test machine cannot give (IPv4 and IPv6 together, failures, silence).
#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>

class HostResolver {
public:
    struct Answer {
        QList<QHostAddress> addresses;
        QString error; // the resolver's description; empty on success
    };
    using Done = std::function<void(const Answer &)>;

    virtual ~HostResolver() = default;
    // Starts a lookup; `done` runs once on the calling thread unless the lookup is aborted.
    // Returns an id for abort().
    virtual int start(const QString &name, Done done) = 0;
    virtual void abort(int id) = 0;

    // The lookup as a future, abandoned after `limitMs`: it then fails with `timeoutText`.
    // A failed lookup fails with the resolver's description; an empty answer succeeds.
    QFuture<QList<QHostAddress>> lookup(const QString &name, int limitMs, const QString &timeoutText);

    // The system's resolver, or the one a test put in its place.
    static HostResolver &current();
    // Replaces the system's resolver until called again with null (tests).
    static void setCurrent(HostResolver *resolver);
};

// getaddrinfo through QHostInfo.
class SystemHostResolver : public HostResolver {
public:
    int start(const QString &name, Done done) override;
    void abort(int id) override;
};
