#include "NameKeys.h"
#include "Protocol.h"

#include <cstdlib>

// The text helpers on arbitrary bytes, with what each promises. (Lines never hold a carriage
// return: framing cuts them there.)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray rest;
    const QByteArray word = TakeWord(text, &rest);
    if (word.contains(' ') || word.size() + (rest.size() + 1) * (word.size() < text.size()) != text.size())
        std::abort();
    if (const std::optional<qint32> number = ParseNumber(text);
        number && ParseNumber(QByteArray::number(*number)) != number)
        std::abort();
    if ((IsValidNick(text) && !IsLegacyNick(text)) ||
        (IsValidChannelName(text) && !IsLegacyChannelName(text)))
        std::abort();
    const QByteArray clean = CleanText(text, 100);
    for (const char c : clean) {
        if (static_cast<unsigned char>(c) < ' ' && c != 11 && c != '\t')
            std::abort();
    }
    if (clean.size() > 100 || ChannelEvent("#c", {clean, clean}).contains('\r'))
        std::abort();
    if (IsValidNick(text)) {
        if (LookAlikeKeys(text) != LookAlikeKeys(FoldedName(text)))
            std::abort();
    }
    return 0;
}
