#pragma once

// Hooks that the fault tests drive in a development build, each behind an environment variable:
// VESK_TEST_HOLD_GUI_ON_SIGUSR1=1 makes SIGUSR1 hold the GUI thread for good (as a label opening
// a FIFO once did), so that a test can show that a termination signal still ends the program.
void InstallTestHooks();
