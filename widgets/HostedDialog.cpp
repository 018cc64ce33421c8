#include "widgets/HostedDialog.h"

#include "widgets/VeskFramelessDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QStyledItemDelegate>
#include <QWidget>
#include <QWindow>

QPoint CentredPosition(const QRect &reference, const QSize &frame)
{
    return {reference.x() + (reference.width() - frame.width()) / 2,
            reference.y() + (reference.height() - frame.height()) / 2};
}

int RunHostedDialog(QWidget *reference, QWidget *content)
{
    // Combo-box pop-ups draw their rows from the style sheet's item rules; the default menu-like
    // delegate would take the box's own selection colours instead.
    for (QComboBox *box : content->findChildren<QComboBox *>()) {
        box->setItemDelegate(new QStyledItemDelegate(box));
    }
    VeskFramelessDialog frame;
    frame.SetContent(content);
    frame.adjustSize();
    if (reference != nullptr) {
        frame.move(CentredPosition(reference->window()->geometry(), frame.size()));
        // The frame belongs to the reference's window (its transient parent, set before the frame
        // is first shown, which is when Wayland hears of it): window managers keep it above that
        // window, and tiling compositors float it. Not its child: the window's style sheet would
        // reach into the frame, and the frame's lifetime stays this call's.
        frame.winId();
        frame.windowHandle()->setTransientParent(reference->window()->windowHandle());
    }
    frame.setModal(true);
    frame.show();
    frame.exec();
    return frame.result();
}

void EndHostFrame(QWidget *content, int result)
{
    if (auto *frame = qobject_cast<QDialog *>(content->nativeParentWidget())) {
        frame->done(result);
    }
}
