#include "tool_window.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelmor {

namespace {

#ifdef Q_OS_WIN
// The pipe holds this much before the tool has to wait for it to be read.
constexpr DWORD kPipeBytes = 1 << 20;
// Read at most a step at a time, so that a flood cannot hold the event loop: again at once after
// a step that found something, otherwise after a pause.
constexpr int kPollMs = 10;
constexpr qint64 kStepBytes = 1 << 20;
// Once the tool has ended, what is left in the pipe; a process the tool started may still write.
constexpr qint64 kFinalBytes = 8 << 20;

void showWindow(QProcess::CreateProcessArguments *args, ToolWindow window)
{
    // QProcess starts a console program from a window program with CREATE_NO_WINDOW; the tool's
    // window is meant to be seen (or at least to sit in the taskbar) while it works.
    args->flags &= ~DWORD(CREATE_NO_WINDOW);
    args->flags |= CREATE_NEW_CONSOLE;
    args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
    args->startupInfo->wShowWindow =
        window == ToolWindow::Minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
}
#endif

} // namespace

void setToolWindow(QProcess &process, ToolWindow window)
{
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [window](QProcess::CreateProcessArguments *args) { showWindow(args, window); });
#else
    Q_UNUSED(process)
    Q_UNUSED(window)
#endif
}

bool isRunnableTool(const QString &path)
{
    const QFileInfo program(path);
#ifdef Q_OS_WIN
    return program.isFile();
#else
    return program.isFile() && program.isExecutable();
#endif
}

bool askToolToEnd(QProcess &process)
{
#ifdef Q_OS_WIN
    Q_UNUSED(process)
    return false;
#else
    process.terminate();
    return true;
#endif
}

ToolErrorOutput::ToolErrorOutput(qsizetype tailBytes, QObject *parent)
    : QObject(parent), m_tailBytes(tailBytes)
{
}

ToolErrorOutput::~ToolErrorOutput()
{
    closePipe();
}

void ToolErrorOutput::attach(QProcess &process, std::optional<ToolWindow> window)
{
    m_process = &process;
#ifdef Q_OS_WIN
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (::CreatePipe(&readEnd, &writeEnd, &inheritable, kPipeBytes) &&
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) {
        m_readEnd = readEnd;
        m_writeEnd = writeEnd;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setCreateProcessArgumentsModifier(
            [window, writeEnd](QProcess::CreateProcessArguments *args) {
                if (window)
                    showWindow(args, *window);
                args->startupInfo->dwFlags |= STARTF_USESTDHANDLES;
                args->startupInfo->hStdError = writeEnd;
            });
        m_poll = new QTimer(this);
        m_poll->setSingleShot(true);
        connect(m_poll, &QTimer::timeout, this, [this] {
            if (m_readEnd)
                m_poll->start(readAvailable(kStepBytes) > 0 ? 0 : kPollMs);
        });
        // Only the tool may hold the writing end, so that the pipe breaks when it ends.
        connect(&process, &QProcess::started, this, [this] {
            ::CloseHandle(m_writeEnd);
            m_writeEnd = nullptr;
            m_poll->start(kPollMs);
        });
        return;
    }
    if (readEnd)
        ::CloseHandle(readEnd);
    if (writeEnd)
        ::CloseHandle(writeEnd);
    // Without a pipe of our own, QProcess's channel still works; only its bound is lost.
    if (window)
        setToolWindow(process, *window);
#else
    Q_UNUSED(window)
#endif
    connect(&process, &QProcess::readyReadStandardError, this,
            [this] { keep(m_process->readAllStandardError()); });
}

QByteArray ToolErrorOutput::tail()
{
#ifdef Q_OS_WIN
    if (m_readEnd) {
        readAvailable(kFinalBytes);
        return m_tail;
    }
#endif
    if (m_process)
        keep(m_process->readAllStandardError());
    return m_tail;
}

qint64 ToolErrorOutput::readAvailable(qint64 maxBytes)
{
    qint64 read = 0;
#ifdef Q_OS_WIN
    char buffer[64 * 1024];
    while (m_readEnd && read < maxBytes) {
        DWORD available = 0;
        if (!::PeekNamedPipe(m_readEnd, nullptr, 0, nullptr, &available, nullptr)) {
            // Broken: the tool has ended and everything it wrote has been read.
            closePipe();
            break;
        }
        if (available == 0)
            break;
        DWORD got = 0;
        if (!::ReadFile(m_readEnd, buffer, qMin<DWORD>(available, sizeof buffer), &got, nullptr) ||
            got == 0) {
            closePipe();
            break;
        }
        keep(QByteArray(buffer, qsizetype(got)));
        read += got;
    }
#else
    Q_UNUSED(maxBytes)
#endif
    return read;
}

void ToolErrorOutput::keep(const QByteArray &bytes)
{
    m_tail += bytes;
    if (m_tail.size() > m_tailBytes)
        m_tail = m_tail.right(m_tailBytes);
}

void ToolErrorOutput::closePipe()
{
#ifdef Q_OS_WIN
    if (m_poll)
        m_poll->stop();
    for (void **end : {&m_readEnd, &m_writeEnd}) {
        if (*end)
            ::CloseHandle(*end);
        *end = nullptr;
    }
#endif
}

} // namespace zelmor
