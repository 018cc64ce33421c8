#include "ui/StatusLine.h"

#include "widgets/PlainText.h"

#include <QMouseEvent>

StatusLine::StatusLine(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // its messages carry file names and the platform's words
    // Takes the room the bar leaves, never more.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusLine::Show(const QString &text, bool canClick)
{
    clickable = canClick;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (text == fullText) {
        return;
    }
    fullText = text;
    Elide();
}

QSize StatusLine::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize StatusLine::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(fullText), QLabel::sizeHint().height()};
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void StatusLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void StatusLine::Elide()
{
    // Before its first layout the line has no room to cut to; the layout's resize cuts it then.
    if (contentsRect().width() <= 0) {
        setText(fullText);
        setToolTip(QString());
        return;
    }
    const QString shown = fontMetrics().elidedText(fullText, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(shown == fullText ? QString() : PlainToolTip(fullText));
}
