#include "Listener.h"

void Listener::incomingConnection(qintptr descriptor) {
    emit Accepted(int(descriptor));
}
