#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class VeskFramelessDialog;
}
class FramelessWindowAgent;

// The modal frame every secondary window is shown in: no system frame, a dark 35-pixel title bar
// with the content's title and a close button that ends the dialog with result 0.
class VeskFramelessDialog : public QDialog {
    Q_OBJECT

public:
    VeskFramelessDialog();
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
