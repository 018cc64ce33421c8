#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class VeskFramelessDialog;
}
class FramelessWindowAgent;

// The modal frame every secondary window is shown in: no system frame, a dark 35-pixel title bar
// with the content's title and a close button that ends the dialog with result 0. It belongs to the
// window it opens over (its transient parent on X11 and Wayland): window managers keep it above
// that window, and tiling compositors float it instead of tiling it beside.
class VeskFramelessDialog : public QDialog {
    Q_OBJECT

public:
    explicit VeskFramelessDialog(QWidget *owner = nullptr);
    ~VeskFramelessDialog() override;

    // Places the content in the frame and takes its icon and title (once).
    void SetContent(QWidget *content);

public slots:
    void ClickedCloseButton();
    void WindowTitleChanged(const QString &title);

private:
    std::unique_ptr<Ui::VeskFramelessDialog> ui;
    FramelessWindowAgent *agent;
};
