// libFuzzer target for the settings format's parser (built and run by scripts/fuzz): whatever the
// bytes, it reads what the toolkit's settings class reads from a file holding them.
#include "SettingsClassReading.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    // The settings class warns of each empty key it is asked for.
    static const QtMessageHandler quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Q_UNUSED(quiet)
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const IniFileParser::Parsed parsed = IniFileParser::parse(bytes);
    const QString difference = differenceBetween(parsed, settingsClassReading(folder.path(), bytes));
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(difference));
        std::abort();
    }
    return 0;
}
