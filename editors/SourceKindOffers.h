#pragma once

#include "scenes/SourceKinds.h"

#include <array>

class QWidget;

// The kinds of source the streamer adds, one row each: its button among the source buttons, how it
// is added, its editor and its special cases. A new kind is a row here, its editor window beside
// it, and its libobs id and name in scenes/SourceKinds.
struct SourceKindOffer {
    enum class Way {
        Editor,       // a new source is filled in by its editor, and added when it is confirmed
        AtOnce,       // added as it is (全屏)
        ScreenRegion, // a region picked on the screen (截屏)
    };
    SourceKind kind;
    const char *buttonName; // the object name of its button in the main window
    Way way;
    // The editor of a source of the kind, ready to be hosted; none for the screen captures.
    QWidget *(*makeEditor)(obs_source_t *source) = nullptr;
    // Starts with the stored "show the pointer" choice (window and game captures).
    bool startsWithPointerChoice = false;
    // The editor's flips mirror the new item once its source reports a size (the camera).
    bool mirroredAsEdited = false;
    // In a Wayland session chosen through the desktop portal instead of an editor, with this
    // capture mode (or none).
    bool throughPortal = false;
    int portalCaptureMode = -1;
};

const std::array<SourceKindOffer, SourceKindCount> &SourceKindOffers();
const SourceKindOffer &OfferOf(SourceKind kind);

// The editor of a source of the kind, ready to be hosted; nothing for kinds without one.
QWidget *MakeSourceEditor(SourceKind kind, obs_source_t *source);
