#ifndef WHOLEFILEREADER_H
#define WHOLEFILEREADER_H

#include <QByteArray>
#include <QString>

class QFile;

// The one way the program reads a file of its own that it then writes back, writes over, removes
// or acts on as the whole file: whole or not at all, as a database reads its pages. The length
// comes from a status read of the open file that worked; the bytes read must be exactly that
// many, and the read after them must find the file's end. "Not there" is only a file that is not
// there (FileStatus); an opening, status read or read that failed, or a read that gave another
// number of bytes, is a failure of the medium, never a shorter or an empty file.
class WholeFileReader
{
public:
    enum class Status { Read, Missing, Failed, TooLarge };

    // Far more than any file of the program's own that is read whole.
    static constexpr qint64 defaultLimit = 64 * 1024 * 1024;

    // Opens the file at path and reads it whole; a file longer than limit is not read.
    static WholeFileReader read(const QString &path, qint64 limit = defaultLimit);
    // Reads the file open in file whole, from its start, leaving its position as it was (a file
    // opened for writing too, which the caller then extends or rewrites).
    static WholeFileReader readOpen(const QFile &file, qint64 limit = defaultLimit);

    Status status() const { return outcome; }
    bool ok() const { return outcome == Status::Read; }
    bool missing() const { return outcome == Status::Missing; }
    // Read: the file's bytes, all of them.
    const QByteArray &bytes() const { return content; }
    QString path() const { return filePath; }
    // Failed or TooLarge: why, in the system's words or as the bytes read against the length.
    QString reason() const { return why; }
    // "<path>：<reason>".
    QString failure() const;
    // Why the file was not read whole, whatever the status: reason(), or for a file not there the
    // system's words for that.
    QString whyNotRead() const;
    // The system's error of a failed opening, status read or read (errno); 0 otherwise.
    int systemError() const { return error; }

private:
    explicit WholeFileReader(const QString &path);

    void readDescriptor(int fd, qint64 limit);
    void fail(int systemError);
    void fail(const QString &reason, Status status = Status::Failed);

    QString filePath;
    Status outcome = Status::Failed;
    QByteArray content;
    QString why;
    int error = 0;
};

#endif // WHOLEFILEREADER_H
