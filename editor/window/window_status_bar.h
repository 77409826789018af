#pragma once

#include <QStatusBar>

class QLabel;

namespace zelmor {

// The window's status bar ("statusbar"): three credit panels of 96 pixels (the program and its
// version, "Team editor", "PES 2009"), docked by hand to the bottom of the client area, whose
// size it follows: the form places nothing relative to the window's bottom edge. It draws its own
// panel and nothing around its widgets: the progress bar and the message lie over it, and the
// frame some styles draw around each widget of a status bar would stick out around them. (A style
// sheet would do the same, but costs a style of its own at every start.)
class WindowStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit WindowStatusBar(QWidget *client);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dock();
};

// Shows a one-line message in label, shortened to fit with "...". pattern may hold the
// place-holders %1 and %2 for names (team or file names, at most two), the parts that give way
// first, each keeping a fair share of the room, so that what happened and what to do stay
// readable. The whole text is the label's tool tip and accessible description.
void showStatusMessage(QLabel *label, const QString &pattern, const QStringList &names);
// The same with one name, or none when name is null.
void showStatusMessage(QLabel *label, const QString &pattern, const QString &name = QString());

// Which place-holder of a message's pattern, %1 or %2, stands for its one name.
enum class NameAt { First, Second };
// pattern with its other place-holder filled with value (a number, a count: no name), and the
// name's left as %1, for showStatusMessage to fill with the name it shortens.
QString keepingName(const QString &pattern, NameAt name, const QString &value);

} // namespace zelmor
