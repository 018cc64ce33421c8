#pragma once

#include <QImage>

using obs_source_t = struct obs_source;

// Draws a source with its filters at its own size, as the programme would show it at scale 1, and
// reads the picture back (ARGB32; pixels it has not drawn stay transparent); a null image when the
// source has no size yet. Takes the graphics context for a moment: call it from the GUI thread.
QImage SourceSnapshot(obs_source_t *source);

// Whether a snapshot shows anything: a capture that has its size but no frame yet draws nothing.
bool HasPicture(const QImage &snapshot);
