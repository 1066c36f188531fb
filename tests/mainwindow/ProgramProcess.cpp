/*
 * Runs a program as a child process with stdout and stderr merged into one stream. It reports
 * readiness, waits for given output lines, sends signals, and describes how the process ended.
 * Every line waitForLine reads is kept in written, so output() can still show it later.
 */
#include "ProgramProcess.h"

#include "E2eFixture.h"

#include <QDir>
#include <QFile>

#include <csignal>

ProgramProcess::~ProgramProcess()
{
    // A process that has already ended needs nothing. Otherwise it is killed and waited on for up
    // to 10 s.
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

bool ProgramProcess::startProgramIn(const QString &folder, const QProcessEnvironment &environment)
{
    appDir = folder;
    const QString copy = appDir + QStringLiteral("/AMTControl");
    // A copy already in the folder is reused.
    if (!QFile::exists(copy) && !QFile::copy(QStringLiteral(AMT_PROGRAM), copy))
        return false;
    process.setWorkingDirectory(appDir);
    return start(copy, QStringList(), environment);
}

bool ProgramProcess::start(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForStarted(10000);
}

bool ProgramProcess::waitUntilUp(int timeoutMs)
{
    // The program counts as up when a "TempFile*.lock" in the folder holds its PID on the first
    // line. If the process ends first, the wait stops and the result is false.
    const QByteArray pid = QByteArray::number(process.processId());
    return E2eFixture::waitUntil(
               [this, pid] {
                   for (const QString &name : QDir(appDir).entryList({QStringLiteral("TempFile*.lock")}, QDir::Files)) {
                       QFile lock(appDir + QLatin1Char('/') + name);
                       if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == pid)
                           return true;
                   }
                   return process.state() == QProcess::NotRunning;
               },
               timeoutMs)
           && process.state() == QProcess::Running;
}

bool ProgramProcess::waitForLine(const QByteArray &line, int timeoutMs)
{
    bool seen = false;
    E2eFixture::waitUntil(
        [this, &line, &seen] {
            // Reading stops at the matching line, so lines after it stay in the process for
            // output().
            while (!seen && process.canReadLine()) {
                const QByteArray next = process.readLine();
                written += next;
                seen = next.trimmed() == line;
            }
            return seen || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return seen;
}

bool ProgramProcess::sendSignal(int signalNumber)
{
    // The signal goes through POSIX kill, and only to a process that is still running.
    return process.state() == QProcess::Running && ::kill(pid_t(process.processId()), signalNumber) == 0;
}

QString ProgramProcess::waitForEnd(int timeoutMs)
{
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeoutMs))
        return QStringLiteral("still running");
    return process.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit status %1").arg(process.exitCode())
                                                        : QStringLiteral("killed by signal %1").arg(process.exitCode());
}

QString ProgramProcess::output()
{
    written += process.readAll();
    // Only the last 6000 bytes, decoded in the local encoding.
    return QString::fromLocal8Bit(written.right(6000));
}
