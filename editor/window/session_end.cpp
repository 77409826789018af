#include "session_end.h"

#include "platform/termination_signals.h"
#include "platform/window_platform.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace zelmor {

namespace {

bool g_closing = false;

} // namespace

void closeWithoutAsking()
{
    if (g_closing)
        return;
    g_closing = true;
    // A dialog's reject() may ask (the grid's "Drop ...?"), and a close from outside must not
    // wait on an answer: done() ends each dialog, and its exec() loop, without asking. The
    // boxes that ask or warn go first: they sit over the dialog that opened them.
    QList<QPointer<QDialog>> boxes;
    QList<QPointer<QDialog>> dialogs;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible())
            (qobject_cast<QMessageBox *>(dialog) ? boxes : dialogs).append(dialog);
    }
    for (const QList<QPointer<QDialog>> &group : {boxes, dialogs}) {
        for (const QPointer<QDialog> &dialog : group) {
            if (dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        }
    }
    QApplication::closeAllWindows();
    // Every loop ends, the nested ones of the dialogs just closed too (without a running event
    // loop, as in a test, this does nothing).
    QCoreApplication::quit();
    g_closing = false;
}

bool isClosingWithoutAsking()
{
    return g_closing;
}

std::unique_ptr<TerminationSignals> endWhenAskedFromOutside(QApplication &application)
{
    closeWindowsWhenSessionEnds(application, [] { closeWithoutAsking(); });
    return std::make_unique<TerminationSignals>([](int) { closeWithoutAsking(); });
}

} // namespace zelmor
