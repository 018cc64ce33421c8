#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a frame of the given size goes so that it is centred over the reference rectangle
// (halves truncated toward zero, so a narrower reference gives a negative offset).
QPoint CentredPosition(const QRect &reference, const QSize &frame);

// The one way secondary windows are shown: a new VeskFramelessDialog holding the content,
// centred over the reference window, run modally, then discarded with its content. Returns the
// dialog's result; only 1 means confirmed.
int RunHostedDialog(QWidget *reference, QWidget *content);

// Ends the frame a hosted content sits in with the given result (1 confirmed, 0 cancelled).
void EndHostFrame(QWidget *content, int result);
