#include "chat/Registry.h"

// Each input line is one registry reply for one channel's record, with the carriage return the
// replies arrive with; then the registered users' modes are read as Edit User Mode reads them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    RegistryInfo info;
    for (const QByteArray& line : input.split('\n'))
        ApplyRegistryLine(info, line + '\r');
    for (const RegisteredUser& user : info.users)
        RegisteredModes::FromText(user.mode).Text();
    return 0;
}
