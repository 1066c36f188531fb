#ifndef READONLYMOUNT_H
#define READONLYMOUNT_H

#include <QString>

// A folder made read-only for real, as a write-protected stick or a read-only share is: the folder
// bound over itself and remounted read-only, which root cannot write either (unlike mode bits).
// Needs root; refusal says why when it cannot be made. Unmounted when the object goes.
class ReadOnlyMount
{
public:
    explicit ReadOnlyMount(const QString &folder);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount &) = delete;
    ReadOnlyMount &operator=(const ReadOnlyMount &) = delete;

    bool mounted() const { return bound; }
    QString refusal() const { return why; }
    // Back to writable (false) or read-only again (true), in place.
    bool setReadOnly(bool readOnly);

private:
    QString folder;
    QString why;
    bool bound = false;
};

#endif // READONLYMOUNT_H
