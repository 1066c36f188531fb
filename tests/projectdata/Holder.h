#ifndef HOLDER_H
#define HOLDER_H

#include <QProcess>

class RunFixture;

// The holding child (a second program) on the fixture's project, stopped where it prints "held".
// Killed when the object goes, unless it ended.
class Holder
{
public:
    Holder(const RunFixture &f, const QString &change, const QString &step);
    ~Holder();
    bool waitHeld();
    // Lets the child go on; its exit code, -1 when it did not end normally.
    int finish();

    QProcess child;
};

#endif // HOLDER_H
