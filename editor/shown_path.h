#pragma once

#include <QDir>
#include <QString>

namespace zelmor {

// A path as messages show it to the user: with the platform's own separators.
inline QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace zelmor
