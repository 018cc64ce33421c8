#pragma once

// libobs declares its Wayland platform only when its configuration header came first.
// clang-format off
#include <obsconfig.h>
#include <obs-nix-platform.h>
// clang-format on
