#include "mainwindow/SettingsFileCopy.h"

#include "common/WholeFileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

std::unique_ptr<QSettings> utf8Settings(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

// The text keeps no type: a number or a flag is the same as the text it was written as (a
// number that is not one, too).
bool sameValue(const QVariant &a, const QVariant &b)
{
    return a == b || a.toString() == b.toString();
}

} // namespace

// Without a scratch folder the copy lives in memory only, and every save says why it fails.
SettingsFileCopy::SettingsFileCopy(const QString &filePath, Start start)
    : path(filePath)
    , copy(utf8Settings(scratch.filePath(QFileInfo(filePath).fileName())))
{
    if (start == Start::FromFile)
        readFile();
    saved = valuesOf(*copy);
}

SettingsFileCopy::~SettingsFileCopy() = default;

// The file is only read here, never written: the settings object on it is changed in nothing.
void SettingsFileCopy::readFile()
{
    const std::unique_ptr<QSettings> file = utf8Settings(path);
    const QStringList keys = file->allKeys();
    if (file->status() != QSettings::NoError && QFileInfo::exists(path)) {
        fileUnreadable = true;
        return;
    }
    for (const QString &key : keys)
        copy->setValue(key, file->value(key));
}

SettingsFileCopy::Values SettingsFileCopy::valuesOf(const QSettings &settings)
{
    Values values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

bool SettingsFileCopy::sameValues(const Values &a, const Values &b)
{
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!sameValue(it.value(), b.value(it.key())))
            return false;
    }
    return true;
}

bool SettingsFileCopy::changed() const
{
    return !sameValues(valuesOf(*copy), saved);
}

bool SettingsFileCopy::save(QString *error)
{
    QByteArray text;
    if (!writtenCopy(&text, error))
        return false;
    WholeFileWriter file(path);
    if (!file.open() || !file.write(text)) {
        *error = file.errorString();
        return false;
    }
    if (!holdsTheCopy(file.newFilePath())) {
        *error = tr("写出的内容读回时与设置不符");
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    saved = valuesOf(*copy);
    return true;
}

// The text the settings class writes for the copy's values, into a file of this save's own: the
// class keeps the first error it met for good, and a failed write must not fail every later save.
bool SettingsFileCopy::writtenCopy(QByteArray *text, QString *error)
{
    if (!scratch.isValid()) {
        *error = tr("临时文件夹无法建立（%1）").arg(scratch.errorString());
        return false;
    }
    QFile written(scratch.filePath(QStringLiteral("save-%1.ini").arg(++saves)));
    {
        const std::unique_ptr<QSettings> out = utf8Settings(written.fileName());
        const Values values = valuesOf(*copy);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            out->setValue(it.key(), it.value());
        out->sync();
        if (out->status() != QSettings::NoError) {
            *error = tr("设置无法写入临时文件%1").arg(written.fileName());
            return false;
        }
    }
    // No key at all: the settings class wrote no file.
    text->clear();
    if (!written.exists())
        return true;
    if (!written.open(QIODevice::ReadOnly)) {
        *error = written.errorString();
        return false;
    }
    *text = written.readAll();
    if (written.error() != QFileDevice::NoError) {
        *error = written.errorString();
        return false;
    }
    written.close();
    written.remove();
    return true;
}

// Read from the new file itself, under a name no settings object has read before.
bool SettingsFileCopy::holdsTheCopy(const QString &written) const
{
    const std::unique_ptr<QSettings> check = utf8Settings(written);
    const Values read = valuesOf(*check);
    return check->status() == QSettings::NoError && sameValues(read, valuesOf(*copy));
}
