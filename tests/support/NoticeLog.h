#ifndef NOTICELOG_H
#define NOTICELOG_H

#include <QObject>
#include <QStringList>

class QWidget;

// The notices a window's snackbar was given since the log was attached or cleared, in order, one
// per time each was given. The snackbar's own queue lets a notice go two seconds after showing it
// and drops a repeat of the last one, so a test that looks late or counts reads this log instead.
class NoticeLog : public QObject
{
public:
    NoticeLog() = default;
    explicit NoticeLog(QWidget *window) { attach(window); }

    // Once: logs the notices the window's snackbar still holds, then every one it is given.
    void attach(QWidget *window);
    QStringList notices() const { return given; }
    void clear() { given.clear(); }

private:
    QStringList given;
};

#endif // NOTICELOG_H
