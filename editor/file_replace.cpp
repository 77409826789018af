#include "file_replace.h"

#include <QFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace zelmor {

bool replaceFileWhole(const QString &target, const QByteArray &bytes, QString *why)
{
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        *why = temp.errorString();
        return false;
    }
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0) {
        *why = temp.errorString();
        return false;
    }
    temp.close();
    QFile check(temp.fileName());
    if (!check.open(QIODevice::ReadOnly) || check.readAll() != bytes) {
        *why = QStringLiteral("the new file could not be written whole (is the disk full?)");
        return false;
    }
    check.close();
    QFile::setPermissions(temp.fileName(), QFile::permissions(target));
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), failed);
    if (failed) {
        *why = QString::fromLocal8Bit(failed.message());
        return false;
    }
    temp.setAutoRemove(false);
    return true;
}

} // namespace zelmor
