#pragma once
// An application-wide store: an observable object that holds one kind of saved data or live
// state and notifies its listeners on every change. Screens connect to changed() and rebuild.
#include <QObject>
#include <QString>
#include <optional>

class Store : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Store() override = default;

Q_SIGNALS:
    void changed();

protected:
    void notifyListeners() { Q_EMIT changed(); }
};

// An observable single value (commandPaletteNotifier, pendingSshProfileId, ...).
class IntNotifier : public QObject {
    Q_OBJECT
public:
    int value() const { return m_value; }
    void bump() {
        ++m_value;
        Q_EMIT changed(m_value);
    }

Q_SIGNALS:
    void changed(int value);

private:
    int m_value = 0;
};

class OptionalTextNotifier : public QObject {
    Q_OBJECT
public:
    const std::optional<QString> &value() const { return m_value; }
    void setValue(std::optional<QString> v) {
        if (v == m_value) return;
        m_value = std::move(v);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};
