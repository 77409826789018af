/*
 * Builds the files that replacement tests act on, checks them afterwards, and provides a small
 * disk that can run full. A test adds its rows, asks canMakeTarget, builds the form with
 * makeTarget, and passes the path returned there to keepsForm after the replacement. FullDisk
 * mounts in its constructor; put and fill do nothing but return false when that failed.
 */
#include "replace_targets.h"

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#endif

namespace zelmor::test {

namespace {

bool hasLink(TargetForm form)
{
    return form == TargetForm::Link || form == TargetForm::LinkToLink ||
           form == TargetForm::ReadOnlyBehindLink;
}

bool isReadOnly(TargetForm form)
{
    return form == TargetForm::ReadOnly || form == TargetForm::ReadOnlyBehindLink;
}

constexpr QFileDevice::Permissions kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup;

} // namespace

void addReplaceTargetRows()
{
    // The columns must be added before the rows, and each row streams its values in this same
    // order.
    QTest::addColumn<TargetForm>("form");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("words");
    for (const ReplaceTargetCase &row : replaceTargetCases())
        QTest::newRow(row.name) << row.form << row.replaced << QString::fromLatin1(row.words);
}

bool canMakeTarget(TargetForm form, QString *why)
{
#ifdef Q_OS_WIN
    if (hasLink(form)) {
        *why = QStringLiteral("a symbolic link needs rights that a Windows user rarely has");
        return false;
    }
#endif
    Q_UNUSED(form)
    Q_UNUSED(why)
    return true;
}

// The order matters: the bytes are written before the file becomes read-only, and links are made
// once their target exists. Nothing may exist at path for a link form, since QFile::link does not
// overwrite.
QString makeTarget(TargetForm form, const QString &path, const QString &elsewhere,
                   const QByteArray &bytes)
{
    QString real = path;
    if (hasLink(form)) {
        if (!QDir().mkpath(elsewhere))
            return QString();
        // The target keeps path's file name, so elsewhere must be a different folder, or the link
        // would collide with its own target.
        real = QDir(elsewhere).filePath(QFileInfo(path).fileName());
    }
    if (!writeFile(real, bytes))
        return QString();
    if (isReadOnly(form) && !QFile::setPermissions(real, kReadOnly))
        return QString();
    if (form == TargetForm::LinkToLink) {
        const QString middle = QDir(elsewhere).filePath(QStringLiteral("middle link"));
        if (!QFile::link(real, middle) || !QFile::link(middle, path))
            return QString();
    } else if (hasLink(form) && !QFile::link(real, path)) {
        return QString();
    }
    return real;
}

bool keepsForm(TargetForm form, const QString &path, const QString &real)
{
    const QFileInfo info(path);
    if (!hasLink(form))
        return !info.isSymbolicLink();
    // canonicalFilePath follows the whole chain, so a link to a link is compared by the file at
    // its end.
    return info.isSymbolicLink() && info.canonicalFilePath() == QFileInfo(real).canonicalFilePath();
}

void makeWritable(const QString &path)
{
    // setPermissions replaces the whole set, so the read permissions are given again.
    QFile::setPermissions(path, kReadOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

QStringList filesIn(const QString &folder)
{
    // System adds entries such as broken links, which Files alone leaves out.
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

FullDisk::FullDisk(const QString &folder) : m_folder(folder)
{
#ifdef Q_OS_WIN
    m_why = QStringLiteral("Windows cannot mount a small file system for a test");
#else
    if (!QDir().mkpath(folder)) {
        m_why = QStringLiteral("cannot make the folder %1").arg(folder);
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=512k,mode=0755") != 0) {
        m_why = QStringLiteral("mounting a small file system needs the right to mount (root): %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
#endif
}

FullDisk::~FullDisk()
{
#ifndef Q_OS_WIN
    // MNT_DETACH takes the mount away even while a file there is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
}

bool FullDisk::put(const QString &name, const QByteArray &bytes)
{
    return m_mounted && writeFile(QDir(m_folder).filePath(name), bytes);
}

bool FullDisk::fill(qint64 room)
{
    if (!m_mounted)
        return false;
    QFile filler(QDir(m_folder).filePath(QStringLiteral(".filler")));
    // Unbuffered, so that a full disk shows in the result of write() and ends the loop below.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
    // Shrinking the filler frees the room: from 520192 bytes, a room of 8192 leaves 512000. The
    // filler itself stays, and filesIn lists it.
    if (room > 0 && !filler.resize(qMax<qint64>(0, filler.size() - room)))
        return false;
    return true;
}

} // namespace zelmor::test
