#include "common/AppSettings.h"
#include "common/ProfileStore.h"

#include <QFile>
#include <QTemporaryDir>

// Reads the input as a settings file, then writes a value back into it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("Vantor.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ProfileStore store(path);
    AppSettings settings;
    settings.LoadSettings(store);
    store.WriteString("Misc", "ScrollBackLines", QStringLiteral("800"));
    store.WriteString("Misc", "GotoCommand", std::nullopt);
    store.GetInt("Maps", "LengthofTrails", 2);
    return 0;
}
