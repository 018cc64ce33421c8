#pragma once

#include <string>

// Renders the watermark artwork at the preset's size into a PNG file; false when it cannot be
// loaded or saved.
bool RenderWatermarkPng(const std::string &path, int width, int height);
