#include "net/Autoexec.h"
#include "net/LineSender.h"

#include <QBuffer>
#include <cstdlib>

namespace {

// Aborts when a piece breaks what the server relies on: none empty, none longer than one read,
// a line feed only at a piece's end, and nothing sent that the script did not hold.
struct CheckingSender : LineSender {
    qsizetype total = 0;
    bool SendLine(const QByteArray& text) override {
        const qsizetype lineFeed = text.indexOf('\n');
        if (text.isEmpty() || text.size() > kAutoexecPiece || (lineFeed >= 0 && lineFeed != text.size() - 1))
            abort();
        total += text.size();
        return true;
    }
};

} // namespace

// Reads the input as an autoexec script twice: as it is sent on connecting, and as the
// preferences load it, where an unchanged text saves back to the very same bytes and a changed
// one reads back as it was shown.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer script;
    script.setData(bytes);
    script.open(QIODevice::ReadOnly | QIODevice::Text);
    CheckingSender sender;
    SendAutoexecScript(script, sender);
    if (sender.total > bytes.size())
        abort();

    const AutoexecScript shown = DecodeAutoexecScript(bytes);
    if (AutoexecBytesToWrite(shown.text, shown) != bytes || shown.text.contains(QLatin1String("\r\n")))
        abort();
    // A changed script is saved as UTF-8; it must read back as it was shown.
    const QString changed = shown.text + QLatin1Char('x');
    if (DecodeAutoexecScript(AutoexecBytesToWrite(changed, shown)).text != changed)
        abort();
    return 0;
}
