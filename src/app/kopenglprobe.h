#pragma once

#include "media/video/videoview.h"

namespace kolvarin {

// The first video window asks a child process (this program started again)
// what OpenGL the display offers: a software rasteriser that a probe loads
// never leaves its process (Mesa's llvmpipe brings LLVM, some 50 MB, and a
// thread per core), and with one the player draws video through swscale.

// True in the child: the program then only probes (RunOpenGLProbe).
bool OpenGLProbeRequested();
// The child's whole life: prints what ProbeOpenGL found for the parent.
int RunOpenGLProbe(int argc, char** argv);
// The parent's side, for SetOpenGLProbe; no OpenGL when the child fails.
media::OpenGLSupport ProbeOpenGLInChild();

// KOLVARIN_VIDEO_OUTPUT chooses how video windows draw: "opengl" on any
// rasteriser the display offers (a software one too), "software" never
// OpenGL; unset or anything else, by what the display offers. Main thread,
// before the first video window.
void ApplyVideoOutputChoice();

} // namespace kolvarin
