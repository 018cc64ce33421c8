#pragma once

#include "scenes/SourceKinds.h"

class QWidget;

// The editor of a source of the kind, ready to be hosted; nothing for kinds without one (the
// screen captures).
QWidget *MakeSourceEditor(SourceKind kind, obs_source_t *source);
