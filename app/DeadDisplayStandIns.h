#pragma once

// Sets what runs when the process is about to end through a failing _exit of its own (Qt's end of
// a broken Wayland connection); nullptr clears it. The function may end the process itself.
void SetDisplayLossEnd(void (*end)());
