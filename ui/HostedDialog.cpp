/*
 * Runs a widget as the content of a modal frame and lets that content end the frame with a result.
 */
#include "ui/HostedDialog.h"

#include "ui/VeskFramelessDialog.h"

#include <QDialog>
#include <QWidget>

QPoint CentredPosition(const QRect &reference, const QSize &frame)
{
    // A 400 wide frame over an 800 wide reference at x 100 lands at 300.
    return {reference.x() + (reference.width() - frame.width()) / 2,
            reference.y() + (reference.height() - frame.height()) / 2};
}

int RunHostedDialog(QWidget *reference, QWidget *content)
{
    VeskFramelessDialog frame;
    frame.SetContent(content);
    // Sized before centring, which needs the final size.
    frame.adjustSize();
    if (reference != nullptr) {
        frame.move(CentredPosition(reference->window()->geometry(), frame.size()));
    }
    frame.setModal(true);
    frame.show();
    frame.exec();
    return frame.result();
}

void EndHostFrame(QWidget *content, int result)
{
    // Content outside a dialog is left alone.
    if (auto *frame = qobject_cast<QDialog *>(content->nativeParentWidget())) {
        frame->done(result);
    }
}
