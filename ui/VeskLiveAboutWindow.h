#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VeskLiveAboutWindow;
}

// The logo, the product name, the version and where to ask for help.
class VeskLiveAboutWindow : public QWidget {
    Q_OBJECT

public:
    VeskLiveAboutWindow();
    ~VeskLiveAboutWindow() override;

private:
    std::unique_ptr<Ui::VeskLiveAboutWindow> ui;
};
