#include "shell/chrome/FramelessHelper.h"

#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Starts the command with its output to /dev/null when quiet; 0 when it could not start.
pid_t spawn(const std::vector<const char *> &command, bool quiet = false)
{
    std::vector<char *> argv;
    for (const char *word : command)
        argv.push_back(const_cast<char *>(word));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}

bool succeeds(const std::vector<const char *> &command)
{
    const pid_t pid = spawn(command, true);
    int status = 0;
    return pid != 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool displayAnswers()
{
    return succeeds({"xdpyinfo"});
}

bool windowManagerRunning()
{
    return succeeds({"wmctrl", "-m"});
}

// Openbox on the display for the whole run. It has to be up before the application connects:
// the toolkit reads the window manager's abilities (system move and resize) when it connects.
// The X server resets when its last client leaves (the test before this one, each check here),
// and a connection made during the reset fails: openbox then exits at once ("Failed to open the
// display"), more often the busier the machine. So it is started again until it runs.
class WindowManager
{
public:
    // An empty text, or what did not happen within the bound.
    QByteArray start()
    {
        using SteadyClock = std::chrono::steady_clock;
        const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
        while (!displayAnswers()) {
            if (SteadyClock::now() > deadline)
                return "the X display did not answer within 30 s";
            pause();
        }
        int starts = 0;
        while (!windowManagerRunning()) {
            if (!running()) {
                pid = spawn({"openbox", "--sm-disable"});
                if (pid == 0)
                    return "openbox could not be started";
                ++starts;
            }
            if (SteadyClock::now() > deadline) {
                stop();
                return "openbox did not start within 30 s (started " + QByteArray::number(starts) + " times)";
            }
            pause();
        }
        if (starts > 1)
            std::fprintf(stderr, "openbox started %d times: the display was resetting\n", starts);
        return QByteArray();
    }

    ~WindowManager() { stop(); }

private:
    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); } // polling interval

    // Whether the openbox started here is still there; one that exited is reaped.
    bool running()
    {
        if (pid != 0 && waitpid(pid, nullptr, WNOHANG) == pid)
            pid = 0;
        return pid != 0;
    }

    void stop()
    {
        if (pid == 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }

    pid_t pid = 0;
};

bool xdo(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool pointerTo(const QPoint &point)
{
    return xdo({"mousemove", QString::number(point.x()), QString::number(point.y())});
}

// Moves the pointer off and back onto the point, so that whoever has taken over the drag
// (the window manager, once it has the pointer) sees motion ending there.
bool nudgeTo(const QPoint &point)
{
    return pointerTo(point + QPoint(1, 1)) && pointerTo(point);
}

// The window manager follows the pointer at its own pace, seconds behind on a loaded machine.
constexpr int dragTimeoutMs = 15000;

// Where the X server has the window, also while the window manager drags it (the toolkit
// learns a move only when the drag ends).
QRect serverGeometry(const QWidget &window)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window.winId())});
    if (!xdotool.waitForFinished(10000))
        return QRect();
    QHash<QString, int> values;
    for (const QString &line : QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        values.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

// Whether the window manager, dragging, has brought the window to where `reached` wants it; when
// not yet, moves the pointer to the point once more. It looks before it nudges, never right
// after: a busy window manager still on the nudge's first motion would show the window one
// pixel off, and the next nudge would overtake it again.
template<typename Reached>
bool dragReaches(const QPoint &point, Reached reached)
{
    if (reached())
        return true;
    nudgeTo(point);
    return false;
}

// Counts the window's pointer events before the chrome sees them.
class PointerSpy : public QObject
{
public:
    int presses = 0;
    int dragMoves = 0;
    int releases = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons())
            ++dragMoves;
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;

        return false;
    }
};

// A frameless 600 x 400 window set up like the main window: resize margins 3, title band 50,
// a close button in the band kept out of the drag area.
struct ChromeWindow
{
    QWidget window;
    QPushButton *close;
    FramelessHelper *helper;
    PointerSpy spy;

    ChromeWindow()
    {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setMinimumSize(300, 200);
        window.setGeometry(200, 150, 600, 400);
        close = new QPushButton("r", &window);
        close->setGeometry(550, 0, 50, 50);
        helper = new FramelessHelper(&window);
        helper->setResizeMargins(3, 3, 3, 3);
        helper->setTitleBarHeight(50);
        helper->addExcludedWidget(close);
        window.show();
    }

    bool exposed()
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.windowHandle()->installEventFilter(&spy);
        return true;
    }
};

} // namespace

class TestFramelessWindow : public QObject
{
    Q_OBJECT
private:
    void beginDrag(const QPoint &from, const QPoint &takeover);
    std::unique_ptr<ChromeWindow> chrome;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragTitleBandMovesWindow();
    void dragRightEdgeWidensWindow();
    void pressOnCloseButtonDoesNotMove();
    void doubleClickMaximizesAndRestores();
};

void TestFramelessWindow::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display with a window manager");
}

void TestFramelessWindow::init()
{
    chrome = std::make_unique<ChromeWindow>();
    QVERIFY(chrome->exposed());
}

// A failed test leaves no button held down for the next one.
void TestFramelessWindow::cleanup()
{
    xdo({"mouseup", "1"});
    chrome.reset();
}

// Presses the button at the point and makes the first movement with it held, from which on
// the window manager drags.
void TestFramelessWindow::beginDrag(const QPoint &from, const QPoint &takeover)
{
    QVERIFY(pointerTo(from));
    QTRY_COMPARE(QCursor::pos(), from);
    QVERIFY(xdo({"mousedown", "1"}));
    QTRY_COMPARE(chrome->spy.presses, 1);
    QVERIFY(pointerTo(takeover));
    QTRY_VERIFY(chrome->spy.dragMoves > 0);
}

void TestFramelessWindow::dragTitleBandMovesWindow()
{
    const QPoint start = chrome->window.pos();
    const QPoint from = chrome->window.mapToGlobal(QPoint(300, 25));
    const QPoint takeover = from + QPoint(1, 0);
    const QPoint to = takeover + QPoint(120, 60);
    const QPoint moved = start + (to - takeover);

    beginDrag(from, takeover);
    QTRY_VERIFY_WITH_TIMEOUT(dragReaches(to, [&] { return serverGeometry(chrome->window).topLeft() == moved; }), dragTimeoutMs);
    QVERIFY(xdo({"mouseup", "1"}));
    QTRY_COMPARE(chrome->window.pos(), moved);
    QCOMPARE(chrome->window.size(), QSize(600, 400));
}

void TestFramelessWindow::dragRightEdgeWidensWindow()
{
    const QPoint start = chrome->window.pos();
    const QPoint from = chrome->window.mapToGlobal(QPoint(598, 200));
    const QPoint takeover = from + QPoint(1, 0);
    const QPoint to = takeover + QPoint(100, 0);

    QVERIFY(pointerTo(from - QPoint(20, 0)));
    QVERIFY(pointerTo(from));
    QTRY_VERIFY(QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::SizeHorCursor);
    beginDrag(from, takeover);
    QTRY_VERIFY_WITH_TIMEOUT(dragReaches(to, [&] { return chrome->window.width() == 700; }), dragTimeoutMs);
    QVERIFY(xdo({"mouseup", "1"}));
    QTRY_COMPARE(chrome->window.size(), QSize(700, 400));
    QCOMPARE(chrome->window.pos(), start);

    QVERIFY(pointerTo(chrome->window.mapToGlobal(QPoint(300, 200))));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
}

void TestFramelessWindow::pressOnCloseButtonDoesNotMove()
{
    const QPoint start = chrome->window.pos();
    const QPoint button = chrome->close->mapToGlobal(chrome->close->rect().center());

    QVERIFY(pointerTo(button));
    QTRY_COMPARE(QCursor::pos(), button);
    QVERIFY(xdo({"mousedown", "1"}));
    QTRY_VERIFY(chrome->close->isDown());
    QVERIFY(pointerTo(button - QPoint(100, -40)));
    QTRY_VERIFY(chrome->spy.dragMoves > 0);
    QVERIFY(xdo({"mouseup", "1"}));
    QTRY_COMPARE(chrome->spy.releases, 1);
    QCOMPARE(chrome->window.pos(), start);
}

void TestFramelessWindow::doubleClickMaximizesAndRestores()
{
    const QRect normal = chrome->window.geometry();
    const QRect available = chrome->window.screen()->availableGeometry();
    QSignalSpy maximized(chrome->helper, &FramelessHelper::maximizedChanged);

    QVERIFY(pointerTo(chrome->window.mapToGlobal(QPoint(300, 25))));
    QVERIFY(xdo({"click", "--repeat", "2", "--delay", "80", "1"}));
    QTRY_VERIFY(chrome->window.isMaximized() && chrome->window.geometry() == available);
    QCOMPARE(maximized.count(), 1);
    QCOMPARE(maximized.last().first().toBool(), true);

    QVERIFY(pointerTo(chrome->window.mapToGlobal(QPoint(300, 25))));
    QVERIFY(xdo({"click", "--repeat", "2", "--delay", "80", "1"}));
    QTRY_VERIFY(!chrome->window.isMaximized() && chrome->window.geometry() == normal);
    QCOMPARE(maximized.count(), 2);
    QCOMPARE(maximized.last().first().toBool(), false);
}

int main(int argc, char *argv[])
{
    WindowManager windowManager;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // initTestCase skips
    } else {
        const QByteArray failure = windowManager.start();
        if (!failure.isEmpty())
            qFatal("%s", failure.constData());
    }
    QApplication app(argc, argv);
    TestFramelessWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_framelesswindow.moc"
