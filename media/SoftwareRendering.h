#pragma once

// Whether a GL renderer's name is one of Mesa's software rasterisers (llvmpipe, softpipe): no GPU,
// every pixel libobs draws costs processor time the programme's frames need.
bool IsSoftwareRenderer(const char *rendererName);

// Whether the GL context current on this thread renders in software. A context's renderer that
// cannot be asked counts as a GPU.
bool CurrentContextRendersInSoftware();

// Whether libobs's graphics render in software (enters libobs's graphics context to ask; false
// before libobs's video runs). The answer is kept once libobs could be asked. GUI thread.
bool LibobsRendersInSoftware();
