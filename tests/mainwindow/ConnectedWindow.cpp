/*
 * Test harness that starts the fixture, optionally writes a system config, builds a MainWindow and
 * connects its control channel to the local simulator before tests run. It also counts messages
 * the simulator received by id and reads files for comparison.
 */
#include "ConnectedWindow.h"

#include "link/LibCom.h"

#include <QSignalSpy>

bool ConnectedWindow::setUp()
{
    if (!fixture.setUp())
        return false;
    // A settingsPort of 0 skips writing the config.
    if (settingsPort != 0 && !E2eFixture::writeSystemConfig(fixture.systemConfigPath(), settingsPort))
        return false;
    MainWindow::setApplicationDirOverride(fixture.appDir());
    window = std::make_unique<MainWindow>();
    noticeLog.attach(window.get());
    com = window->findChild<LibCom *>();
    // The spy is created before opening the channel so an early connected signal is not missed.
    QSignalSpy up(com, &LibCom::AMTMachineNetWorkConnected);
    com->openControlCom({QStringLiteral("127.0.0.1"), fixture.basePort()});
    com->connectCom(COM_SELECT_CONTROL);
    // Setup fails if the connected signal never arrives.
    if (!E2eFixture::waitUntil([&up] { return up.count() > 0; }))
        return false;
    window->refreshNetworkState();
    return true;
}

int ConnectedWindow::sentCount(uint32_t id)
{
    return fixture.simulator().journal().received(id).size();
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    // An unopenable file yields "<missing>" rather than empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
