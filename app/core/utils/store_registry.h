#pragma once
// The registry of application-wide stores: one instance per type, created at first lookup
// (or at once for eager registrations), disposed in reverse creation order when the
// registry goes away. Screens look stores up with stores<T>().
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QObject;

class StoreRegistry {
public:
    StoreRegistry();
    ~StoreRegistry();
    StoreRegistry(const StoreRegistry &) = delete;
    StoreRegistry &operator=(const StoreRegistry &) = delete;

    // The registry of the running application (the most recently built one).
    static StoreRegistry *current();

    template <typename T> void registerLazy(const QString &name, std::function<T *()> create) {
        add(
            typeid(T), name, [create]() -> QObject * { return create(); }, false);
    }
    template <typename T> void registerEager(const QString &name, std::function<T *()> create) {
        add(
            typeid(T), name, [create]() -> QObject * { return create(); }, true);
    }
    // Creates every eager store; call once after the last registration.
    void createEager();

    template <typename T> T &get() { return *static_cast<T *>(lookup(typeid(T))); }
    template <typename T> bool isCreated() const { return created(typeid(T)); }

    QStringList registrationOrder() const;
    QStringList creationOrder() const { return m_creationOrder; }

private:
    struct Registration {
        QString name;
        std::function<QObject *()> create;
        bool eager = false;
        QObject *instance = nullptr;
    };
    void add(std::type_index type, const QString &name, std::function<QObject *()> create, bool eager);
    QObject *lookup(std::type_index type);
    bool created(std::type_index type) const;

    std::vector<std::type_index> m_order;
    std::unordered_map<std::type_index, Registration> m_registrations;
    std::vector<QObject *> m_instances; // creation order
    QStringList m_creationOrder;
};

template <typename T> T &stores() { return StoreRegistry::current()->get<T>(); }
