/*
 * Whole-file helpers for tests. read returns a file's bytes, or the text "missing" when it cannot
 * be opened. write reports false unless every byte was written. copyTree copies a folder, hidden
 * entries included. gbk encodes text with the GBK codec.
 */
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextCodec>

namespace TestFiles {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Each target keeps its path relative to from, so the folder layout is copied as it is.
        // QFile::copy does not replace a file that already exists.
        const QString target = to + "/" + QDir(from).relativeFilePath(info.filePath());
        if (info.isDir())
            QDir().mkpath(target);
        else
            QFile::copy(info.filePath(), target);
    }
}

QByteArray gbk(const QString &text)
{
    // The codec is looked up by name on each call, and the result holds the codec's bytes for the
    // text.
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

} // namespace TestFiles
