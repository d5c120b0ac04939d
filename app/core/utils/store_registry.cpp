#include "core/utils/store_registry.h"

#include <QObject>
#include <stdexcept>

namespace {
StoreRegistry *g_current = nullptr;
}

StoreRegistry::StoreRegistry() { g_current = this; }

StoreRegistry::~StoreRegistry() {
    for (auto it = m_instances.rbegin(); it != m_instances.rend(); ++it) delete *it;
    if (g_current == this) g_current = nullptr;
}

StoreRegistry *StoreRegistry::current() { return g_current; }

void StoreRegistry::add(std::type_index type, const QString &name, std::function<QObject *()> create, bool eager) {
    if (m_registrations.count(type)) throw std::logic_error("store registered twice: " + name.toStdString());
    m_order.push_back(type);
    m_registrations.emplace(type, Registration{name, std::move(create), eager, nullptr});
}

void StoreRegistry::createEager() {
    for (const auto &type : m_order)
        if (m_registrations.at(type).eager) lookup(type);
}

QObject *StoreRegistry::lookup(std::type_index type) {
    auto it = m_registrations.find(type);
    if (it == m_registrations.end()) throw std::logic_error(std::string("store not registered: ") + type.name());
    auto &reg = it->second;
    if (!reg.instance) {
        QObject *made = reg.create();
        // The creation step may itself have looked up other stores; keep only one instance.
        reg.instance = made;
        m_instances.push_back(made);
        m_creationOrder << reg.name;
    }
    return reg.instance;
}

bool StoreRegistry::created(std::type_index type) const {
    auto it = m_registrations.find(type);
    return it != m_registrations.end() && it->second.instance;
}

QStringList StoreRegistry::registrationOrder() const {
    QStringList out;
    for (const auto &type : m_order) out << m_registrations.at(type).name;
    return out;
}
