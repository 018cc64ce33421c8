#pragma once

// The program's own "rtmp_custom" service kind: the push address's server and stream key as the
// platform hands them out, nothing more. libobs's rtmp-services module, which brings the same kind,
// is not loaded: at every start it asks a remote host for its list of streaming services.
constexpr const char *RtmpCustomServiceId = "rtmp_custom";

// Registers the kind with libobs, unless a module already brought one; call once after libobs has
// started and its modules are loaded.
void RegisterRtmpCustomService();
