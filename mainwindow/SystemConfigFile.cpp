#include "mainwindow/SystemConfigFile.h"

#include "mainwindow/SettingsFileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// The five data ports follow the base port. The log port after them is not counted: a log
// connection that cannot start is reported when the log is exported.
constexpr int portsAfterBase = 5;
constexpr int highestPort = 65535;

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

bool isDottedDecimalIPv4(const QString &text)
{
    static const QRegularExpression quad(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch match = quad.match(text);
    if (!match.hasMatch())
        return false;
    for (int part = 1; part <= 4; ++part) {
        if (match.captured(part).toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

namespace SystemConfigFile {

SettingsFileCopy *open(const QString &path, QString *notice)
{
    auto *settings = new SettingsFileCopy(path);
    if (!settings->unreadable())
        return settings;
    delete settings;
    const QString bad = path + QStringLiteral(".bad");
    QFile::remove(bad);
    const QString text = QFile::rename(path, bad) ? tr("设置文件%1无法读取，已改用默认设置；原文件已另存为%2。")
                                                  : tr("设置文件%1无法读取，已改用默认设置；原文件无法另存为%2。");
    *notice = text.arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(bad));
    return new SettingsFileCopy(path, SettingsFileCopy::Start::Empty);
}

QString addressRefusal(const QString &ip, const QString &port)
{
    QString refusal;
    if (!isDottedDecimalIPv4(ip))
        refusal += tr("仪器地址“%1”不是IPv4地址。").arg(ip);
    bool isNumber = false;
    const int base = port.trimmed().toInt(&isNumber);
    if (!isNumber || base < 1 || base > highestPort - portsAfterBase)
        refusal += tr("端口号“%1”不在1到%2之间。").arg(port).arg(highestPort - portsAfterBase);
    return refusal;
}

} // namespace SystemConfigFile
