#include "preview/VeskLiveSceneItemWindow.h"

#include "ui_VeskLiveSceneItemWindow.h"

#include <obs.h>

namespace {

QString IconButtonSheet(const QString &name)
{
    return QStringLiteral(R"(QPushButton {
    background-position: center center;
    background-repeat: no-repeat;
    border-style: outset;
    background: transparent;
    icon: url(:/VeskLive/MainWindow/SceneArea/%1/Normal);
}
QPushButton:pressed {
    icon: url(:/VeskLive/MainWindow/SceneArea/%1/Normal);
}
QPushButton:hover {
    icon: url(:/VeskLive/MainWindow/SceneArea/%1/Hover);
}
)")
        .arg(name);
}

QString VisibilitySheet()
{
    return IconButtonSheet(QStringLiteral("Hidden")) +
           QStringLiteral(R"(QPushButton:checked, QPushButton:checked:pressed {
    icon: url(:/VeskLive/MainWindow/SceneArea/Visible/Normal);
}
QPushButton:checked:hover {
    icon: url(:/VeskLive/MainWindow/SceneArea/Visible/Hover);
}
)");
}

} // namespace

VeskLiveSceneItemWindow::VeskLiveSceneItemWindow(obs_sceneitem_t *item, Actions actions)
    : ui(std::make_unique<Ui::VeskLiveSceneItemWindow>()), item(item), actions(std::move(actions))
{
    ui->setupUi(this);
    ui->SettingButton->setStyleSheet(IconButtonSheet(QStringLiteral("Setting")));
    ui->ArrowUpButton->setStyleSheet(IconButtonSheet(QStringLiteral("ArrowUp")));
    ui->ArrowDownButton->setStyleSheet(IconButtonSheet(QStringLiteral("ArrowDown")));
    ui->RemoveButton->setStyleSheet(IconButtonSheet(QStringLiteral("Remove")));
    ui->VisibilityButton->setStyleSheet(VisibilitySheet());

    ui->DescriptionLabel->setText(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
    ui->VisibilityButton->setChecked(obs_sceneitem_visible(item));

    connect(ui->SettingButton, &QPushButton::clicked, this, [this] { this->actions.openSettings(this->item); });
    connect(ui->ArrowUpButton, &QPushButton::clicked, this, [this] { this->actions.move(this->item, true); });
    connect(ui->ArrowDownButton, &QPushButton::clicked, this, [this] { this->actions.move(this->item, false); });
    connect(ui->RemoveButton, &QPushButton::clicked, this, [this] { this->actions.remove(this->item); });
    connect(ui->VisibilityButton, &QPushButton::clicked, this,
            [this](bool checked) { this->actions.setVisible(this->item, checked); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](QPoint position) { this->actions.openMenu(this->item, mapToGlobal(position)); });
}

VeskLiveSceneItemWindow::~VeskLiveSceneItemWindow() = default;

void VeskLiveSceneItemWindow::SetPicked(bool picked)
{
    ui->DescriptionLabel->setStyleSheet(picked ? QStringLiteral("background: transparent; color: #FFD800;")
                                               : QStringLiteral("background: transparent;"));
}
