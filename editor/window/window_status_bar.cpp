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
    dock();
    client->installEventFilter(this);
}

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

void showStatusMessage(QLabel *label, const QString &pattern, const QString &name)
{
    const QString whole = name.isNull() ? pattern : pattern.arg(name);
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width() - label->indent();
    QString shown = whole;
    if (metrics.horizontalAdvance(shown) > room && !name.isNull()) {
        const int rest = metrics.horizontalAdvance(pattern.arg(QString()));
        shown = pattern.arg(metrics.elidedText(name, Qt::ElideRight, std::max(0, room - rest)));
    }
    label->setText(metrics.elidedText(shown, Qt::ElideRight, room));
    label->setToolTip(whole);
    label->setAccessibleDescription(whole);
}

} // namespace zelmor
