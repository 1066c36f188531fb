#ifndef WHOLEFILEWRITER_H
#define WHOLEFILEWRITER_H

#include <QByteArray>
#include <QFile>
#include <QString>

// The one way the program writes a file of its own (settings, records, logs, exports, project
// files): as a database writes its journal. The bytes go to a new file beside the file, every
// write checked; the new file is flushed to the disk and closed, both checked; only then does it
// take the file's name, and the folder is flushed so that the name outlasts a power cut. The first
// failure ends the change: the new file goes, the file at the path stays as it was, and
// errorString() says why. (Once the new file has the name, only the folder's flush can still
// fail: the file is then the new one, whole.) Qt 5's QSaveFile puts a cut file in place when a
// write fails only at its final flush, and ignores a failed wait for the disk.
class WholeFileWriter
{
public:
    enum class Earlier { Replace, Keep };

    // The new file is written at temporaryPath; by default at a fresh name beside path that no
    // other writer takes. A fixed one replaces whatever a crash left there.
    explicit WholeFileWriter(const QString &path, const QString &temporaryPath = QString());
    // A new file that did not take the name goes.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Makes the new file, with the permissions of the file it is to replace (false when a status
    // read of that file fails).
    bool open();
    bool write(const char *data, qint64 length);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes and closes the new file, then gives it the file's name. Keep: a file already there
    // is not replaced: false with earlierInTheWay(), and the new file stays for another commit.
    bool commit(Earlier earlier = Earlier::Replace);
    bool earlierInTheWay() const { return inTheWay; }

    QString path() const { return target; }
    // Where the new file is until it takes the name: what a check of the written bytes reads.
    QString newFilePath() const { return temporary; }
    // The system's reason of the failure.
    QString errorString() const { return error; }

    // The bytes at path, whole or not at all; false with the reason in error (when given).
    static bool writeWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                           const QString &temporaryPath = QString());
    // Renames from to to, unless something is at to already; false with errno set otherwise
    // (EEXIST: something is there).
    static bool renameWithoutReplacing(const QString &from, const QString &to);

private:
    enum class Step { Unopened, Writing, Closed, Committed, Failed };

    bool openNewFile();
    bool closeNewFile();
    bool giveName(Earlier earlier);
    bool fail(const QString &reason);
    bool outOfOrder();

    QString target;
    QString temporary;
    bool fixedTemporary;
    QFile file;
    Step step = Step::Unopened;
    QString error;
    bool inTheWay = false;
};

#endif // WHOLEFILEWRITER_H
