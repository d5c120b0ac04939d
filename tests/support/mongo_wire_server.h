#pragma once
// A small MongoDB server for tests: speaks the wire protocol (OP_MSG, and OP_QUERY for the
// first handshake) on 127.0.0.1, keeps its documents in memory and answers the commands the
// MongoDB session and the connection test send: hello/isMaster, ping, SCRAM-SHA-256 login
// (saslStart, saslContinue), listDatabases, listCollections, find, aggregate ($match, $skip,
// $limit), insert (a taken _id refused with a write error), update ($set or replacement), delete, create, dropDatabase, endSessions.
// Filters compare top-level fields for equality; other query operators are refused.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class MongoWireServer : public QObject {
public:
    MongoWireServer();
    ~MongoWireServer() override;

    int port() const { return m_port; }

    // A user of the admin database; once a user exists every command but the handshake
    // and the login needs a logged-in connection.
    void addUser(const QString &user, const QString &password);

    // Stores one document given as (extended) JSON; the collection and database appear when
    // needed. A document without "_id" gets an object id.
    void insert(const QString &db, const QString &collection, const QString &json);
    void createCollection(const QString &db, const QString &collection);

    QStringList databaseNames() const;
    QStringList collectionNames(const QString &db) const;
    int count(const QString &db, const QString &collection) const;
    // Relaxed extended JSON of one stored document.
    QString document(const QString &db, const QString &collection, int index) const;

    // Commands named here are answered with an "Unauthorized" error; "find:items" refuses the
    // command on that collection only.
    void refuse(const QString &command) { m_refused.insert(command); }

    struct Command {
        QString name;
        QString db;
        QString json; // relaxed extended JSON of the whole command
    };
    QList<Command> commands() const { return m_commands; }
    QStringList commandNames() const;
    // Databases the logins were made against, in order ("admin" for every accepted login).
    QStringList loginDatabases() const { return m_loginDatabases; }
    int connectionsAccepted() const { return m_accepted; }

private:
    struct Collection {
        QString name;
        QList<QByteArray> docs; // raw BSON
    };
    struct Database {
        QString name;
        QList<Collection> collections;
    };
    struct Conn;

    void onReadable(QTcpSocket *socket);
    QByteArray handle(Conn &conn, const QByteArray &commandBson, const QString &db);
    Database *database(const QString &name, bool create);
    Collection *collection(const QString &db, const QString &name, bool create);

    QTcpServer m_server;
    int m_port = 0;
    int m_accepted = 0;
    QHash<QString, QString> m_users;
    QList<Database> m_databases;
    QSet<QString> m_refused;
    QList<Command> m_commands;
    QStringList m_loginDatabases;
    QHash<QTcpSocket *, Conn *> m_conns;
};
