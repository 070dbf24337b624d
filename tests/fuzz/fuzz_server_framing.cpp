#include "LineFramer.h"

#include <cstdlib>

// The input arrives in reads whose sizes come from its first byte; every line handed out must
// be within the limit and free of carriage returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t chunk = data[0] % 64 + 1;
    constexpr qsizetype kLimit = 32;
    LineFramer framer(kLimit);
    QByteArray line;
    for (size_t offset = 1; offset < size; offset += chunk) {
        framer.Append(
            QByteArrayView(reinterpret_cast<const char*>(data) + offset, qMin(chunk, size - offset)));
        for (LineFramer::Result result; (result = framer.Next(&line)) != LineFramer::Result::NeedMore;) {
            if (result == LineFramer::Result::Line && (line.size() > kLimit || line.contains('\r')))
                std::abort();
        }
    }
    return 0;
}
