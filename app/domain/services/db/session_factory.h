#pragma once
// Picks the session class for an engine name. Each engine class registers a creator for its
// kind from its own source file, e.g.
//   static const SessionFactory::Registrar reg(SessionKind::sqlite,
//                                              [] { return std::make_unique<SQLiteSession>(); });
#include <QString>
#include <functional>
#include <memory>

#include "domain/services/db/base_session.h"

// One value per session class.
enum class SessionKind {
    mySqlProtocol, // DatabaseSession: "MySQL", "MariaDB" and every name without a class of its own
    postgreSql,    // PostgreSQLSession
    sqlite,        // SQLiteSession
    mongoDb,       // MongoDBSession
    firestore,     // FirestoreSession
    restApi,       // RestApiSession
};

class SessionFactory {
public:
    using Creator = std::function<std::unique_ptr<BaseSession>()>;

    // Exact, case-sensitive engine name -> kind; unknown names give mySqlProtocol.
    static SessionKind kindFor(const QString &engine);
    // "DatabaseSession", "PostgreSQLSession", ...
    static QString className(SessionKind kind);

    // A new, unconnected session; its caller connects and disposes it. Throws
    // UnsupportedOperation when no class is registered for the kind.
    static std::unique_ptr<BaseSession> create(const QString &engine);
    static std::unique_ptr<BaseSession> create(SessionKind kind);

    // Registers the creator of a kind and answers the one it replaces (empty when none), so a
    // test can put a fake in place and restore the real class afterwards. An empty creator
    // removes the registration.
    static Creator registerCreator(SessionKind kind, Creator creator);
    static bool hasCreator(SessionKind kind);

    struct Registrar {
        Registrar(SessionKind kind, Creator creator) { registerCreator(kind, std::move(creator)); }
    };
};
