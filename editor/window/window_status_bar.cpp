/*
 * Lays a bar along the bottom of its client widget and, separately, fits one-line messages into a
 * label. The bar places itself when built and again when an event filter sees the client resize. A
 * message is measured whole in the label's font and shortened only when too wide; keepingName()
 * prepares a two-part pattern for that.
 */
#include "window_status_bar.h"

#include "application.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace zelmor {

namespace {

constexpr int kStatusBarHeight = 375 / 15;
constexpr int kStatusPanelWidth = 1440 / 15;

} // namespace

WindowStatusBar::WindowStatusBar(QWidget *client) : QStatusBar(client)
{
    setObjectName(QStringLiteral("statusbar"));
    setSizeGripEnabled(false);
    for (const QString &credit : {QStringLiteral("ZelmorEdit ") + programVersion(),
                                  QStringLiteral("Team editor"), QStringLiteral("PES 2009")}) {
        auto *panel = new QLabel(credit, this);
        panel->setTextFormat(Qt::PlainText);
        panel->setFixedWidth(kStatusPanelWidth);
        // Centred, the text stays inside the progress bar; the first panel starts left of it.
        panel->setAlignment(Qt::AlignCenter);
        addWidget(panel);
    }
    // The filter reports later resizes only, so the first placing is done here; client must not be
    // null.
    dock();
    client->installEventFilter(this);
}

// The base class is not called, so text given to showMessage() would not be drawn.
void WindowStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
}

bool WindowStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        dock();
    return QStatusBar::eventFilter(watched, event);
}

void WindowStatusBar::dock()
{
    const QWidget *client = parentWidget();
    setGeometry(0, client->height() - kStatusBarHeight, client->width(), kStatusBarHeight);
}

namespace {

// pattern with its place-holders filled, in one pass: a name holding "%2" stays as it is.
QString filled(const QString &pattern, const QStringList &names)
{
    Q_ASSERT(names.size() <= 2);
    if (names.isEmpty())
        return pattern;
    if (names.size() == 1)
        return pattern.arg(names.at(0));
    return pattern.arg(names.at(0), names.at(1));
}

} // namespace

void showStatusMessage(QLabel *label, const QString &pattern, const QStringList &names)
{
    const QString whole = filled(pattern, names);
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width() - label->indent();
    QString shown = whole;
    if (metrics.horizontalAdvance(shown) > room && !names.isEmpty()) {
        // The names share what the rest leaves; a short one gives what it does not need to the
        // others.
        int left = std::max(0, room - metrics.horizontalAdvance(
                                          filled(pattern, QStringList(names.size(), QString()))));
        QList<int> order;
        for (int i = 0; i < names.size(); ++i)
            order.append(i);
        // Narrowest first: with 100 pixels left and names of 30 and 120, the share is 50, the
        // short name takes 30 and the long one gets 70. The other order would cut the long one to
        // 50 and leave 20 unused.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return metrics.horizontalAdvance(names.at(a)) < metrics.horizontalAdvance(names.at(b));
        });
        QStringList shortened = names;
        for (int i = 0; i < order.size(); ++i) {
            const int share = left / int(order.size() - i);
            const QString &name = names.at(order.at(i));
            shortened[order.at(i)] = metrics.elidedText(name, Qt::ElideRight, share);
            left -= std::min(share, metrics.horizontalAdvance(shortened.at(order.at(i))));
        }
        shown = filled(pattern, shortened);
    }
    // Cuts the pattern's own words when they alone are too wide, with or without names.
    label->setText(metrics.elidedText(shown, Qt::ElideRight, room));
    label->setToolTip(whole);
    label->setAccessibleDescription(whole);
}

void showStatusMessage(QLabel *label, const QString &pattern, const QString &name)
{
    // An empty name that is not null still fills %1, with nothing.
    showStatusMessage(label, pattern, name.isNull() ? QStringList() : QStringList{name});
}

QString keepingName(const QString &pattern, NameAt name, const QString &value)
{
    const QString kept = QStringLiteral("%1");
    // One arg() call fills both: for Second, "%1 rows in %2" with 5 becomes "5 rows in %1". A
    // further call would replace the kept %1.
    return name == NameAt::First ? pattern.arg(kept, value) : pattern.arg(value, kept);
}

} // namespace zelmor
