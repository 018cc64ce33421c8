#pragma once

class VeskLiveMainWindow;
struct IVeskUaiSession;

// How long the end of the program waits for the broadcast to end and the platform to be told. An
// RTMP connection attempt can hold its output for half a minute; the program does not wait for that.
constexpr int ExitWaitMs = 3000;
// How long it waits for a stopped recording that is still writing what was encoded (on a loaded
// machine the encoder can be far behind) and for its rewrite: within what a desktop gives a program
// at logout. A recording that stops making progress is stopped at once much earlier.
constexpr int RecordingExitWaitMs = 60000;

// The orderly end of the program's work: the broadcast stopped and the platform told, the recording
// written to its end and rewritten, platform requests still running cancelled, and the settings
// saved (the window's place among them). Nothing of it needs the display. False when an output still runs afterwards
// (libobs cannot be shut down under it).
bool FinishProgram(VeskLiveMainWindow &window, IVeskUaiSession *session);

// A termination signal that the GUI thread has not taken within this long: the GUI thread is stuck.
constexpr int StuckEndGraceMs = 5000;
// The exit code of a program ended while its GUI thread was stuck.
constexpr int StuckEndExitCode = 3;

// The end that matters when the GUI thread is stuck, from another thread: the outputs stopped (a
// recording keeps what was written), the platform told that a broadcast ended (waited for a short
// while only). Returns the exit code.
int EndWithGuiStuck(VeskLiveMainWindow &window, IVeskUaiSession *session);

// While armed, an exit() on the GUI thread ends the program this orderly way with code 0 and
// nothing else: Qt calls exit() from inside its event loop when the connection to the X server or
// the Wayland compositor breaks (a logout, a crashed Xwayland), and the usual teardown would then
// run under libobs's threads and take the display away from them.
void ArmEndOnDisplayLoss(VeskLiveMainWindow *window, IVeskUaiSession *session);
// The event loop has ended normally: the ordinary end follows.
void DisarmEndOnDisplayLoss();
