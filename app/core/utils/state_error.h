#pragma once
// An object used in a state that does not allow the call (not connected, nothing linked). Its
// text form is "Bad state: " + message.
#include "core/utils/app_exception.h"

class StateError : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("Bad state: ") + message(); }
    void raise() const override { throw *this; }
    StateError *clone() const override { return new StateError(*this); }
};
