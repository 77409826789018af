#include "test_files.h"

#include "platform.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace zelmor::test {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

std::unique_ptr<QTemporaryDir> makeScratchDir(const QString &pattern)
{
    const QString root = QStringLiteral(ZELMOR_TEST_SCRATCH);
    QDir().mkpath(root);
    return std::make_unique<QTemporaryDir>(QDir(root).filePath(pattern));
}

const char *cannotMakeNonFile(const QString &entry)
{
    if (!kOnWindows)
        return nullptr;
    if (entry == QLatin1String("fifo"))
        return kNoFifos;
    if (entry == QLatin1String("/dev/zero"))
        return kNoDeviceFiles;
    return nullptr;
}

bool makeNonFile(const QString &entry, const QString &path)
{
    if (entry == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (entry == QLatin1String("/dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
#ifndef Q_OS_WIN
    if (entry == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
    return false;
}

} // namespace zelmor::test
