#include "preview/VeskLiveStreamingPresenterWindow.h"

VeskLiveStreamingPresenterWindow::VeskLiveStreamingPresenterWindow(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background-color: #000000;"));
}
