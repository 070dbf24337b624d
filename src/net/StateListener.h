#pragma once
#include <QByteArray>
#include <cstdint>

// A receiver of "$state" replies that carry its identifier.
class StateListener {
public:
    virtual ~StateListener() = default;
    virtual uint32_t StateIdentifier() const = 0;
    virtual void HandleState(const QByteArray& reply, uint32_t identifier) = 0;
};

// Where state listeners register while they wait for replies.
class StateListenerRegistry {
public:
    virtual ~StateListenerRegistry() = default;
    virtual void AddStateListener(StateListener* listener) = 0;
    virtual void RemoveStateListener(StateListener* listener) = 0;
};
