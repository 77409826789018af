#include "test_files.h"

#include <QDir>
#include <QFile>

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

} // namespace zelmor::test
