/*
 * Holds the fixed table that says, for each kind of source, which button adds it, how, and with
 * which editor. The rows stand in the order of SourceKind, so a kind's number is its index; a
 * compile-time check keeps it that way. MakeSourceEditor() looks the row up through OfferOf() and
 * calls the function stored there.
 */
#include "editors/SourceKindOffers.h"

#include "editors/VeskLiveApplicationAudioSelectWindow.h"
#include "editors/VeskLiveCameraSettingsWindow.h"
#include "editors/VeskLiveGameAssetSelectWindow.h"
#include "editors/VeskLiveImageAssetSelectWindow.h"
#include "editors/VeskLiveStreamAssetSelectWindow.h"
#include "editors/VeskLiveTextAssetSelectWindow.h"
#include "editors/VeskLiveVideoAssetSelectWindow.h"
#include "editors/VeskLiveWindowAssetSelectWindow.h"

namespace {

// A constructor has no address to store, so each editor type gets this function, whose common
// signature fits makeEditor.
template <typename Editor> QWidget *Make(obs_source_t *source)
{
    return new Editor(source);
}

using Way = SourceKindOffer::Way;

// In the order of SourceKind.
constexpr std::array<SourceKindOffer, SourceKindCount> Offers{{
    {SourceKind::Camera, "CameraAssetButton", Way::Editor, &Make<VeskLiveCameraSettingsWindow>, false, true},
    {SourceKind::Image, "ImageAssetButton", Way::Editor, &Make<VeskLiveImageAssetSelectWindow>},
    {SourceKind::Video, "VideoAssetButton", Way::Editor, &Make<VeskLiveVideoAssetSelectWindow>},
    {SourceKind::Text, "TextAssetButton", Way::Editor, &Make<VeskLiveTextAssetSelectWindow>},
    {SourceKind::ScreenRegion, "ScreenCaptureAssetButton", Way::ScreenRegion},
    {SourceKind::Window, "WindowAssetButton", Way::Editor, &Make<VeskLiveWindowAssetSelectWindow>, true, false, true},
    {SourceKind::FullScreen, "FullScreenAssetButton", Way::AtOnce},
    {SourceKind::NetworkStream, "StreamAssetButton", Way::Editor, &Make<VeskLiveStreamAssetSelectWindow>},
    // Without an editor to set it, the mode tells a portal game capture from a window capture.
    {SourceKind::Game, "GameAssetButton", Way::Editor, &Make<VeskLiveGameAssetSelectWindow>, true, false, true, 0},
    {SourceKind::ApplicationAudio, "ApplicationAudioAssetButton", Way::Editor,
     &Make<VeskLiveApplicationAudioSelectWindow>},
}};

// Runs at compile time. A swapped row fails, and so does a missing one: the array's unfilled last
// element would have kind 0, which does not match its index.
constexpr bool InKindOrder()
{
    for (size_t index = 0; index < Offers.size(); ++index) {
        if (static_cast<size_t>(Offers[index].kind) != index) {
            return false;
        }
    }
    return true;
}
static_assert(InKindOrder(), "one offer per kind, in the order of SourceKind");

} // namespace

const std::array<SourceKindOffer, SourceKindCount> &SourceKindOffers()
{
    return Offers;
}

const SourceKindOffer &OfferOf(SourceKind kind)
{
    // at() throws std::out_of_range for a value outside the enumeration instead of reading past
    // the table.
    return Offers.at(static_cast<size_t>(kind));
}

QWidget *MakeSourceEditor(SourceKind kind, obs_source_t *source)
{
    const SourceKindOffer &offer = OfferOf(kind);
    // The ScreenRegion and FullScreen rows leave makeEditor at its null default, so callers have
    // to expect a null widget for them.
    return offer.makeEditor != nullptr ? offer.makeEditor(source) : nullptr;
}
