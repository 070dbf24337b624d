#include "NameKeys.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace {

icu::UnicodeString Folded(QByteArrayView name) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    return text.foldCase(U_FOLD_CASE_DEFAULT);
}

QByteArray ToUtf8(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return QByteArray(utf8.data(), qsizetype(utf8.size()));
}

const USpoofChecker* Checker() {
    static USpoofChecker* const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* made = uspoof_open(&status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return checker;
}

} // namespace

QByteArray FoldedName(QByteArrayView name) {
    return ToUtf8(Folded(name));
}

QList<QByteArray> LookAlikeKeys(QByteArrayView name) {
    icu::UnicodeString upper =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    upper.toUpper(icu::Locale::getRoot());
    QList<QByteArray> keys;
    // The skeleton keeps case, and some letters look alike only in one case.
    for (const auto& [kind, text] : {std::pair{'l', Folded(name)}, {'u', upper}}) {
        const USpoofChecker* checker = Checker();
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString skeleton;
        if (checker)
            uspoof_getSkeletonUnicodeString(checker, 0, text, skeleton, &status);
        if (!checker || U_FAILURE(status))
            skeleton = text;
        keys.append(kind + ToUtf8(skeleton.foldCase(U_FOLD_CASE_DEFAULT)));
    }
    return keys;
}
