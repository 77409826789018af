#pragma once

#include <QLatin1String>
#include <QObject>
#include <QtGlobal>

namespace zelmor::test {

// The child of parent with this object name and type. Ends the test program when there is none:
// every check after it would only fail on a null pointer.
template <typename T> T *namedChild(const QObject *parent, const char *name)
{
    T *child = parent->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

} // namespace zelmor::test
