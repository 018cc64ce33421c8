#pragma once

namespace platform {

// Makes the program's character type UTF-8 where the environment names no locale or one that is
// not UTF-8 (LANG unset, as in containers and fresh systems, or LANG=C): the window titles the X
// server keeps, file names and the texts of libobs and its helpers then carry Chinese correctly.
// A UTF-8 locale of the user's is kept as it is. Call first thing in main, before any thread, Qt
// or Xlib starts.
void UseUtf8Characters();

} // namespace platform
