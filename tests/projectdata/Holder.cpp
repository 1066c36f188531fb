/*
 * Runs the holding child on the fixture's root with a change and a step, and waits for its "held"
 * line. It then sends "go" and returns the child's exit code. A child still running when the
 * object goes is killed.
 */
#include "Holder.h"

#include "RunFixture.h"

Holder::Holder(const RunFixture &f, const QString &change, const QString &step)
{
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's error output goes straight to this process, so the only thing read here is its
    // standard output. waitHeld reads that output for the "held" line.
    child.start(HOLDING_CHILD, {f.root, change, step});
}

Holder::~Holder()
{
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        // Waits up to 60 s for the killed child to end, so it cannot outlive the test that made
        // it.
        child.waitForFinished(60000);
    }
}

bool Holder::waitHeld()
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(60000))
            return false;
    }
    // Only the first complete line counts, and it must match "held\n" exactly; any other first
    // line gives false.
    return child.readLine() == "held\n";
}

int Holder::finish()
{
    child.write("go\n");
    // Closing input after "go" lets a child that reads until end of input finish as well.
    child.closeWriteChannel();
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}
