#include "ui/SourceAdding.h"

#include "config/Preferences.h"
#include "editors/SourceKindOffers.h"
#include "preview/CaptureScreen.h"
#include "scenes/SceneModel.h"
#include "scenes/SourceSnapshot.h"
#include "ui/ItemMenu.h"
#include "ui/PortalWaitNotice.h"
#include "widgets/HostedDialog.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <obs.h>

#include <utility>

namespace {

// How long a capture whose pick was cancelled is kept for the portal's answers (the streamer may
// still be choosing in the portal's own dialog).
constexpr int PortalSettleMs = 60000;

// A window or game capture through the desktop portal (a Wayland session): the portal, not an
// editor, chooses the window.
bool IsPortalWindowCapture(SourceKind kind)
{
    return UsesPortalCaptures() && OfferOf(kind).throughPortal;
}

} // namespace

SourceAdding::SourceAdding(QWidget *window, SceneModel &scenes, std::function<void(const ObsSceneItem &)> added)
    : QObject(window), window(window), scenes(scenes), added(std::move(added))
{
}

void SourceAdding::Add(SourceKind kind)
{
    switch (OfferOf(kind).way) {
    case SourceKindOffer::Way::AtOnce:
        AddFullScreenSource();
        return;
    case SourceKindOffer::Way::ScreenRegion:
        PickScreenRegion();
        return;
    case SourceKindOffer::Way::Editor:
        AddSource(kind);
        return;
    }
}

void SourceAdding::AddSource(SourceKind kind)
{
    if (IsPortalWindowCapture(kind)) {
        AddPortalWindowCapture(kind);
        return;
    }
    AddEditedSource(kind, [kind](obs_source_t *source) { return MakeSourceEditor(kind, source); });
}

ObsSource SourceAdding::CreateNamedSource(SourceKind kind)
{
    const std::string name = scenes.MakeSourceName(kind);
    const SourceKindOffer &offer = OfferOf(kind);
    // Window and game captures show the pointer as the streamer chose in the settings.
    const ObsData initial(obs_data_create());
    if (offer.startsWithPointerChoice) {
        obs_data_set_bool(initial.Get(), CaptureCursorKey(), Preferences::Instance().Values().ShowMouseCursor);
    }
    if (offer.portalCaptureMode >= 0 && IsPortalWindowCapture(kind)) {
        obs_data_set_int(initial.Get(), SourceKeys::CaptureMode, offer.portalCaptureMode);
    }
    return ObsSource::Adopt(obs_source_create_private(SourceKindInfoOf(kind).sourceId, name.c_str(), initial.Get()));
}

void SourceAdding::AddPortalWindowCapture(SourceKind kind)
{
    // No program can list another's windows on Wayland: the desktop portal asks the streamer which
    // window to share, and keeps the choice in the capture's restore token.
    if (const ObsSource source = CreateNamedSource(kind)) {
        added(scenes.AddToCurrentScene(source.Get()));
    }
}

void SourceAdding::EditSource(obs_source_t *source)
{
    const std::optional<SourceKind> kind = SourceKindOf(source);
    // A capture through the desktop portal has no editor: the portal chose what it shares.
    if (!kind || IsPortalWindowCapture(*kind)) {
        return;
    }
    // The item may go away while the editor runs; its source stays until the editor is done.
    const ObsSource held = ObsSource::Share(source);
    if (QWidget *editor = MakeSourceEditor(*kind, held.Get())) {
        RunHostedDialog(window, editor); // the result does not matter: OK has updated the source
    }
}

void SourceAdding::AddEditedSource(SourceKind kind, const std::function<QWidget *(obs_source_t *)> &makeEditor)
{
    const ObsSource source = CreateNamedSource(kind);
    if (source && RunHostedDialog(window, makeEditor(source.Get())) == 1) {
        const ObsSceneItem item = scenes.AddToCurrentScene(source.Get());
        added(item);
        const ObsData settings(obs_source_get_settings(source.Get()));
        const bool horizontally = obs_data_get_bool(settings.Get(), SourceKeys::FlipHorizontally);
        const bool vertically = obs_data_get_bool(settings.Get(), SourceKeys::FlipVertically);
        if (OfferOf(kind).mirroredAsEdited && item && (horizontally || vertically)) {
            MirrorWhenSized(window, item.Clone(), horizontally, vertically);
        }
    }
}

void SourceAdding::AddFullScreenSource()
{
    added(scenes.AddFullScreenSource(Preferences::Instance().Values().ShowMouseCursor));
}

void SourceAdding::PickScreenRegion()
{
    if (!UsesPortalCaptures()) {
        OpenRegionOverlay({}, {});
        return;
    }
    // In a Wayland session the overlay shows the first frame of a monitor capture through the
    // desktop portal, which asks for the monitor once; the region is then cut from that capture.
    const ObsSource capture =
        scenes.CreateScreenCapture(SourceKind::ScreenRegion, Preferences::Instance().Values().ShowMouseCursor);
    if (!capture) {
        return;
    }
    // The portal's first frame may take long (its question, a monitor where nothing moves): the
    // wait says so at once, lasts until the frame comes and can be cancelled.
    QImage frame = SourceSnapshot(capture.Get());
    if (!HasPicture(frame)) {
        auto *notice = new PortalWaitNotice;
        QTimer poll; // ends with this call; its checks end with the notice
        connect(&poll, &QTimer::timeout, notice, [&frame, &capture, notice] {
            frame = SourceSnapshot(capture.Get());
            if (HasPicture(frame)) {
                EndHostFrame(notice, 1);
            }
        });
        poll.start(100);
        if (RunHostedDialog(window, notice) != 1) {
            LetGoWhenSettled(capture.Clone()); // cancelled
            return;
        }
    }
    OpenRegionOverlay(frame, capture);
}

void SourceAdding::LetGoWhenSettled(ObsSource capture)
{
    // libobs's portal capture fails on the portal's answers that come after it is gone, so it is
    // kept until it has its first frame (every answer in) or the portal has had its time.
    auto *watch = new QTimer(this);
    QElapsedTimer held;
    held.start();
    connect(watch, &QTimer::timeout, this, [watch, held, capture = std::move(capture)] {
        if (held.elapsed() > PortalSettleMs || HasPicture(SourceSnapshot(capture.Get()))) {
            watch->stop();
            watch->deleteLater(); // and the capture with it
        }
    });
    watch->start(100);
}

void SourceAdding::OpenRegionOverlay(const QImage &monitorPicture, const ObsSource &capture)
{
    // The overlay holds a full-screen screenshot: it goes away as soon as it closes.
    auto *overlay = new CaptureScreen(monitorPicture);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    connect(overlay, &CaptureScreen::signalCompleteCapture, this,
            [this, capture = capture.Clone()](QRect rect, const QPixmap &) {
                const CaptureRegion region{rect.x(), rect.y(), rect.width(), rect.height()};
                if (capture) {
                    added(scenes.AddRegionOfCapture(capture.Get(), region));
                } else {
                    AddScreenRegionSource(region);
                }
            });
    overlay->show();
}

void SourceAdding::AddScreenRegionSource(const CaptureRegion &region)
{
    added(scenes.AddScreenRegionSource(region, Preferences::Instance().Values().ShowMouseCursor));
}
