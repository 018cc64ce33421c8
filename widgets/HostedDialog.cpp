#include "widgets/HostedDialog.h"

#include "widgets/VeskFramelessDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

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
    // The frame belongs to the reference's window; should that window go while the frame is open
    // (the program ending, say), it takes the frame with it, so the frame lives on the heap.
    QPointer<VeskFramelessDialog> frame = new VeskFramelessDialog(reference != nullptr ? reference->window() : nullptr);
    frame->SetContent(content);
    frame->adjustSize();
    if (reference != nullptr) {
        frame->move(CentredPosition(reference->window()->geometry(), frame->size()));
    }
    frame->setModal(true);
    frame->show();
    frame->exec();
    if (frame == nullptr) {
        return 0;
    }
    const int result = frame->result();
    delete frame.data();
    return result;
}

void EndHostFrame(QWidget *content, int result)
{
    if (auto *frame = qobject_cast<QDialog *>(content->nativeParentWidget())) {
        frame->done(result);
    }
}
