/*
 * Gives the program its version, name and icon. describeApplication() builds on nameProgram(), so
 * a program without windows can take the name and version alone.
 */
#include "application.h"

#include <QGuiApplication>

namespace zelmor {

QString programVersion()
{
    // ZELMOR_VERSION must be defined as a string literal, since QStringLiteral accepts nothing
    // else.
    return QStringLiteral(ZELMOR_VERSION);
}

QIcon editorIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/zelmoredit-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/zelmoredit-256.png"), QSize(256, 256));
    return icon;
}

void nameProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("ZelmorEdit"));
    QCoreApplication::setApplicationVersion(programVersion());
}

void describeApplication()
{
    nameProgram();
    // The base name of packaging/zelmoredit.desktop, as installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelmoredit"));
    QGuiApplication::setWindowIcon(editorIcon());
}

} // namespace zelmor
