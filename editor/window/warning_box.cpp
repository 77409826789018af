/*
 * Sends one warning either to standard error or to a modal box, and moves a long text into the
 * box's details.
 */
#include "warning_box.h"

#include "shown_text.h"
#include "window/session_end.h"

#include <QMessageBox>

namespace zelmor {

namespace {

constexpr int kWarningLines = 12;

} // namespace

void showWarning(QWidget *parent, const QString &message)
{
    // Ending from outside, nobody is there to answer a box.
    if (isClosingWithoutAsking()) {
        // The fixed format keeps a percent sign in the message from being read as a conversion.
        qWarning("%s", qPrintable(message));
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("ZelmorEdit"), QString(), QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    const QStringList lines = message.split(QLatin1Char('\n'));
    // A 15-line message shows 12 and counts 3; a newline at the end counts as one more, empty
    // line.
    if (lines.size() > kWarningLines) {
        box.setText(lines.mid(0, kWarningLines).join(QLatin1Char('\n')) +
                    QStringLiteral("\n... %1 not shown here: see Show Details.")
                        .arg(counted(lines.size() - kWarningLines, QStringLiteral("line"))));
        box.setDetailedText(message);
    } else {
        box.setText(message);
    }
    box.exec();
}

} // namespace zelmor
