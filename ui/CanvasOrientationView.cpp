/*
 * Puts two checkable buttons into the title bar that turn the canvas and switch the phone guides.
 * A click goes to the studio or into the preferences, and Follow then sets the buttons and the
 * preview from the stored values. The preferences hold the state; the buttons only mirror it.
 */
#include "ui/CanvasOrientationView.h"

#include "config/Preferences.h"
#include "preview/VeskLiveStreamingPresenterWindow.h"
#include "studio/Studio.h"

#include <QBoxLayout>
#include <QPushButton>

CanvasOrientationView::CanvasOrientationView(QWidget *titleBar, QBoxLayout *row, QWidget *before, Studio &studio,
                                             VeskLiveStreamingPresenterWindow *preview)
    : QObject(titleBar), studio(studio), preview(preview),
      orientation(new QPushButton(QStringLiteral("竖屏"), titleBar)),
      guides(new QPushButton(QStringLiteral("参考线"), titleBar))
{
    orientation->setObjectName(QStringLiteral("OrientationButton"));
    orientation->setCheckable(true);
    orientation->setFocusPolicy(Qt::NoFocus);
    orientation->setToolTip(QStringLiteral("竖屏直播：画面竖起来，适合用手机竖着看的观众"));
    guides->setObjectName(QStringLiteral("PhoneGuidesButton"));
    guides->setCheckable(true);
    guides->setFocusPolicy(Qt::NoFocus);
    guides->setToolTip(QStringLiteral("标出手机播放器的顶栏和底部评论、按钮盖住画面的位置"));
    const int at = row->indexOf(before);
    // Both go in at the same index, so the later one ends up in front: with before at 3, guides
    // takes 3, then orientation takes 3, and the row reads orientation, guides, before.
    row->insertWidget(at, guides);
    row->insertWidget(at, orientation);

    connect(orientation, &QPushButton::clicked, this, [this](bool portrait) {
        this->studio.TurnCanvas(portrait ? CanvasOrientation::Portrait : CanvasOrientation::Landscape);
        Follow(Preferences::Instance().Values()); // refused: the button shows the canvas as it stays
    });
    connect(guides, &QPushButton::clicked, this, [](bool shown) {
        PreferenceValues values = Preferences::Instance().Values();
        values.ShowPhoneGuides = shown;
        Preferences::Instance().Change(values);
    });
    connect(&Preferences::Instance(), &Preferences::Changed, this,
            [this](const PreferenceValues &, const PreferenceValues &now) { Follow(now); });
    Follow(Preferences::Instance().Values());
}

void CanvasOrientationView::Follow(const PreferenceValues &values)
{
    // setChecked emits toggled but not clicked, and the handlers listen to clicked, so following a
    // change does not start another one.
    orientation->setChecked(values.PortraitCanvas);
    guides->setVisible(values.PortraitCanvas);
    guides->setChecked(values.ShowPhoneGuides);
    preview->ShowPhoneGuides(values.PortraitCanvas && values.ShowPhoneGuides);
}
