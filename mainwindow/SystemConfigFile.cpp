#include "mainwindow/SystemConfigFile.h"

#include "common/WholeFileWriter.h"
#include "mainwindow/SettingsFileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <cerrno>

namespace {

// The five data ports follow the base port. The log port after them is not counted: a log
// connection that cannot start is reported when the log is exported.
constexpr int portsAfterBase = 5;
constexpr int highestPort = 65535;
// Files set aside before that the crew has not looked at; far more than a laptop gathers.
constexpr int maxSetAside = 999;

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

// The first of path + ".bad", ".bad2", ".bad3", ... that no file holds yet takes the file: an
// earlier set-aside file is never replaced. Empty when the file could not be moved.
QString setAside(const QString &path)
{
    for (int n = 1; n <= maxSetAside; ++n) {
        const QString aside = path + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad%1").arg(n));
        if (WholeFileWriter::renameWithoutReplacing(path, aside))
            return aside;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

} // namespace

namespace SystemConfigFile {

SettingsFileCopy *open(const QString &path, QString *notice)
{
    auto *settings = new SettingsFileCopy(path);
    if (settings->readFailed()) {
        *notice = tr("设置文件%1此刻无法读取（%2），已改用默认设置；原文件留在原处，本次运行不会改写它。"
                     "磁盘恢复正常后重新启动程序即可读入其中的设置。")
                      .arg(QDir::toNativeSeparators(path), settings->readError());
        return settings;
    }
    if (!settings->unreadable()) {
        if (!settings->skippedLines().isEmpty())
            *notice = tr("设置文件%1中以下各行不是“名称=值”的形式，已略过，其余设置照常使用：\n%2")
                          .arg(QDir::toNativeSeparators(path), settings->skippedLines().join(QLatin1Char('\n')));
        return settings;
    }
    const QString why = settings->readError();
    delete settings;
    const QString aside = setAside(path);
    *notice = tr("设置文件%1无法读取（%2），其中的设置一项也未读取，已改用默认设置；")
                  .arg(QDir::toNativeSeparators(path), why)
              + (aside.isEmpty() ? tr("原文件无法另存，留在原处不会被改写。")
                                 : tr("原文件已另存为%1。").arg(QDir::toNativeSeparators(aside)));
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
