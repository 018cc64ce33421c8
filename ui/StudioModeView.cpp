/*
 * Keeps the main window's widgets in step with SceneModel, which holds the mode, the current scene
 * and the one on air. A toggle of modeButton reaches SetOn, which changes the model, has Follow
 * redraw column, buttons, preview and tabs from it, then fits the window's width and emits
 * Switched. Take goes through the model too but refreshes only the tabs. Both end in Remember,
 * which copies the model's state to ConfigurationStore.
 */
#include "ui/StudioModeView.h"

#include "config/ConfigurationStore.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "scenes/SceneModel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <obs.h>

namespace {

// The programme's picture: 16:9 beside the preview.
constexpr int ProgrammeWidth = 320;
constexpr int ProgrammeHeight = 180;
constexpr int ColumnSpacing = 6;

// The on-air mark of a tab.
QIcon OnAirMark()
{
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0x3B, 0x30));
    painter.drawEllipse(1, 1, 8, 8);
    return QIcon(dot);
}

} // namespace

// The class declares column before programme and take, so it is built first and can be their
// parent; reordering those members would pass them an unset pointer.
StudioModeView::StudioModeView(QMainWindow *window, SceneModel &scenes, QTabWidget *tabs, QBoxLayout *previewRow,
                               VeskLiveStreamingPresenterWindow *preview, QAbstractButton *modeButton)
    : QObject(window), window(window), scenes(scenes), tabs(tabs), preview(preview), modeButton(modeButton),
      column(new QWidget(window)), programme(new VeskLiveStreamingPresenterWindow(column)),
      take(new QPushButton(QStringLiteral("切换"), column))
{
    column->setObjectName(QStringLiteral("StudioModeColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(ColumnSpacing, 0, 0, 0);
    layout->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("直播画面"), column);
    title->setObjectName(QStringLiteral("ProgrammeTitleLabel"));
    programme->setObjectName(QStringLiteral("ProgrammePresenter"));
    programme->setFixedSize(ProgrammeWidth, ProgrammeHeight);
    programme->SetArrangeable(false);
    programme->setStyleSheet(QStringLiteral("background: #000000;"));
    take->setObjectName(QStringLiteral("TakeButton"));
    take->setFixedSize(100, 38);
    take->setFocusPolicy(Qt::NoFocus);
    take->setToolTip(QStringLiteral("把准备中的场景切换到直播"));
    layout->addWidget(title);
    layout->addWidget(programme);
    layout->addWidget(take, 0, Qt::AlignHCenter);
    layout->addStretch();
    previewRow->addWidget(column);
    column->setVisible(false);
    take->setEnabled(false);

    modeButton->setCheckable(true);
    connect(modeButton, &QAbstractButton::toggled, this, &StudioModeView::SetOn);
    connect(take, &QPushButton::clicked, this, &StudioModeView::Take);
}

void StudioModeView::Follow()
{
    const bool on = scenes.StudioMode();
    column->setVisible(on);
    take->setEnabled(on);
    {
        // Without the blocker a changed check state would emit toggled and run SetOn, and so
        // Follow, again inside this call.
        const QSignalBlocker quiet(modeButton);
        modeButton->setChecked(on);
    }
    preview->ShowScene(on ? ObsSource::Share(obs_scene_get_source(scenes.CurrentScene())) : ObsSource());
    MarkTabs();
    Remember();
}

void StudioModeView::SetOn(bool on)
{
    // A repeated call must not resize the window a second time or emit Switched, so it only
    // refreshes the widgets.
    if (on == scenes.StudioMode()) {
        Follow();
        return;
    }
    const int grow = column->sizeHint().width();
    scenes.SetStudioMode(on);
    if (!on) {
        // The window follows the tab as for any choice of scene (its rows too); on air nothing
        // changes, the programme's scene being the one chosen.
        tabs->setCurrentIndex(scenes.CurrentIndex());
    }
    // Needed besides the tab change, whose handler also calls Follow: setCurrentIndex emits
    // nothing when that tab is already open, and switching on moves no tab.
    Follow();
    // Room for the programme's column, where the screen has it; back to the size it had.
    if (!window->isMaximized() && !window->isFullScreen()) {
        const QRect free = window->screen() != nullptr ? window->screen()->availableGeometry() : QRect();
        const int width = window->width() + (on ? grow : -grow);
        // QRect::right() is left + width - 1, hence the + 1. With free 0 to 1919, no frame, width
        // 1280 and grow 326, a left edge of 200 gives 1806 <= 1920 and the window grows; at 400 it
        // gives 2006 and the width stays.
        if (!on || window->frameGeometry().left() + width + (window->frameGeometry().width() - window->width()) <=
                       free.right() + 1) {
            window->resize(std::max(width, window->minimumSizeHint().width()), window->height());
        }
    }
    emit Switched(on);
}

void StudioModeView::Take()
{
    // Take is public, so the disabled button alone does not keep calls out while the mode is off.
    if (!scenes.StudioMode()) {
        return;
    }
    scenes.Take();
    MarkTabs();
    Remember();
}

void StudioModeView::MarkTabs()
{
    const bool on = scenes.StudioMode();
    // The mark takes the room of the tabs' gaps.
    tabs->tabBar()->setIconSize(QSize(8, 8));
    // Qt matches style sheet property selectors when a widget is polished, so a changed value
    // needs a new polish. An unset property reads as false.
    if (tabs->property("studio").toBool() != on) {
        tabs->setProperty("studio", on);
        tabs->tabBar()->style()->unpolish(tabs->tabBar());
        tabs->tabBar()->style()->polish(tabs->tabBar());
    }
    for (int index = 0; index < tabs->count(); ++index) {
        const bool onAir = on && index == scenes.ProgrammeIndex();
        tabs->setTabIcon(index, onAir ? OnAirMark() : QIcon());
        // The combined case is tested first, or onAir would hide it. With programme 0 and current
        // 2, tab 0 reads 直播中, tab 2 准备中 and tab 1 nothing.
        tabs->setTabToolTip(index, !on                                       ? QString()
                                   : onAir && index == scenes.CurrentIndex() ? QStringLiteral("直播中，也在准备")
                                   : onAir                                   ? QStringLiteral("直播中")
                                   : index == scenes.CurrentIndex()          ? QStringLiteral("准备中")
                                                                             : QString());
    }
}

// Overwrites what the last exit stored, so Follow may run only after SceneModel::Restore has been
// given these fields, as the main window's constructor does.
void StudioModeView::Remember()
{
    ConfigurationStore &store = ConfigurationStore::Instance();
    store.EnableStudioMode = scenes.StudioMode();
    store.ProgrammeScene = scenes.ProgrammeIndex();
    store.PreparedScene = scenes.CurrentIndex();
}
