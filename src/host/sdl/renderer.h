// Which of SDL's renderers the window draws with.
//
// The accelerated renderer draws through OpenGL.  Where OpenGL itself runs
// on the processor (Mesa's llvmpipe, softpipe or swrast on a machine
// without a graphics card, a remote display, a virtual one), it costs a
// thread for every core and tens of megabytes for a 640 x 350 picture that
// SDL's own software renderer draws with the same pixels in one thread and
// a few megabytes.
#pragma once

#include <string_view>

namespace vhost {

enum class RendererKind {
    Choose,       // as choose_renderer decides
    Accelerated,  // SDL's accelerated renderer (falling back to its software one)
    Software,     // SDL's software renderer, and no OpenGL at all
};

// True when the OpenGL renderer's name (GL_RENDERER) is that of a
// rasteriser running on the processor.  An empty name (none known) is not.
bool software_rasteriser(std::string_view gl_renderer);

// What the window uses.  A kind asked for is kept.  To choose: a driver
// the user named in SDL_RENDER_DRIVER (`driver`, empty when none) is the
// user's choice: "software" is Software, any other is left to SDL, which
// takes it (Accelerated); with none, Software when the display's OpenGL
// renderer is a software rasteriser, Accelerated when it is not or is not
// known.
RendererKind choose_renderer(RendererKind asked, std::string_view driver,
                             std::string_view gl_renderer);

}  // namespace vhost
