// Which renderer the window takes: the OpenGL renderer names that real
// drivers give, and the user's own choice of driver.

#include "host/sdl/renderer.h"

#include <gtest/gtest.h>

namespace {

using vhost::RendererKind;

// The strings go straight into software_rasteriser, so the result does not depend on the display
// the test runs on. Several rows share words across the two answers: "LLVM" stands in a Radeon's
// name, "Mesa" in an Intel card's, and "Apple" in both an M1 and a software renderer. None of
// these words can decide alone. The row in capitals requires a match that ignores case, and the
// zink row one that finds the name inside a longer string.
TEST(Renderer, ARasteriserOnTheProcessorIsToldFromAGraphicsCard) {
    struct Case {
        const char* gl_renderer;
        bool software;
    };
    const Case cases[] = {
        // Mesa on a machine without a graphics card, and under Xvfb.
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"llvmpipe (LLVM 11.0.1, 128 bits)", true},
        {"LLVMPIPE (LLVM 17.0.0, 256 BITS)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"SWR (LLVM 10.0.0, 256 bits)", true},
        // OpenGL over Vulkan, on Mesa's Vulkan rasteriser.
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        // Windows' and Apple's.
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"Apple Software Renderer", true},
        // Graphics cards, some with LLVM in their names.
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) Xe Graphics (TGL GT2))", false},
        {"Apple M1", false},
        // None known.
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gl_renderer);
        EXPECT_EQ(vhost::software_rasteriser(c.gl_renderer), c.software);
    }
}

// Three inputs are weighed here. On llvmpipe with nothing asked or named the answer is Software,
// but naming "opengl" or asking for Accelerated turns it to Accelerated.
TEST(Renderer, TheSoftwareRendererIsTakenOnlyForASoftwareRasteriser) {
    struct Case {
        const char* what;
        // Choose leaves the decision to the two strings below; either other value comes back as it
        // is, whatever OpenGL renderer is named.
        RendererKind asked;
        const char* driver;  // SDL_RENDER_DRIVER
        // Empty when no OpenGL name is known, which counts as accelerated.
        const char* gl_renderer;
        RendererKind taken;
    };
    const Case cases[] = {
        {"llvmpipe", RendererKind::Choose, "", "llvmpipe (LLVM 15.0.6, 256 bits)",
         RendererKind::Software},
        {"a graphics card", RendererKind::Choose, "", "Mesa Intel(R) UHD Graphics 620",
         RendererKind::Accelerated},
        {"no OpenGL known", RendererKind::Choose, "", "", RendererKind::Accelerated},
        {"opengl named on llvmpipe", RendererKind::Choose, "opengl", "llvmpipe (LLVM 15)",
         RendererKind::Accelerated},
        {"opengles2 named on llvmpipe", RendererKind::Choose, "opengles2", "llvmpipe",
         RendererKind::Accelerated},
        {"software named on a graphics card", RendererKind::Choose, "software",
         "NVIDIA GeForce GTX 1080/PCIe/SSE2", RendererKind::Software},
        {"Software named, in capitals", RendererKind::Choose, "Software", "",
         RendererKind::Software},
        {"accelerated asked for on llvmpipe", RendererKind::Accelerated, "", "llvmpipe",
         RendererKind::Accelerated},
        {"software asked for on a graphics card", RendererKind::Software, "",
         "NVIDIA GeForce GTX 1080/PCIe/SSE2", RendererKind::Software},
    };
    for (const Case& c : cases) {
        // The rows share one assertion, so the trace tells which of them failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vhost::choose_renderer(c.asked, c.driver, c.gl_renderer), c.taken);
    }
}

}  // namespace
