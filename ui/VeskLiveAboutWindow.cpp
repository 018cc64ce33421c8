/*
 * Shows a page laid out entirely by its form, without logic.
 */
#include "ui/VeskLiveAboutWindow.h"

#include "ui_VeskLiveAboutWindow.h"

VeskLiveAboutWindow::VeskLiveAboutWindow() : ui(std::make_unique<Ui::VeskLiveAboutWindow>())
{
    ui->setupUi(this);
}

VeskLiveAboutWindow::~VeskLiveAboutWindow() = default;
