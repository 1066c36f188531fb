#ifndef PROGRAMPROCESS_H
#define PROGRAMPROCESS_H

#include <QProcess>
#include <QString>

// A program of the tests' run as a process of its own, to be ended from outside as a shutdown, a
// logout or a power cut ends it. The process is killed if it still runs when this goes.
class ProgramProcess
{
public:
    ProgramProcess() = default;
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    // The built program, copied into the application folder (it reads "systemConfig.ini" and
    // keeps "TempFile" beside itself) and started there.
    bool startProgramIn(const QString &appDir,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    bool start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // Waits until the program's window is being built: it has taken a temporary folder's lock.
    bool waitUntilUp(int timeoutMs = 60000);
    // Waits until the process has written the line.
    bool waitForLine(const QByteArray &line, int timeoutMs = 120000);
    bool sendSignal(int signalNumber);
    // Waits for its end and says how it ended: "exit status 0", "killed by signal 15".
    QString waitForEnd(int timeoutMs = 60000);
    // What it wrote so far, its error output included (the last part of it).
    QString output();

private:
    QString appDir;
    QProcess process;
    QByteArray written;
};

#endif // PROGRAMPROCESS_H
