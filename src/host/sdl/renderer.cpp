#include "host/sdl/renderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vhost {

namespace {

bool contains_word(const std::string& lower, std::string_view word) {
    return lower.find(word) != std::string::npos;
}

}  // namespace

bool software_rasteriser(std::string_view gl_renderer) {
    std::string lower(gl_renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Mesa's rasterisers (llvmpipe, also under zink as lavapipe's device,
    // softpipe, the old swrast "Software Rasterizer", OpenSWR) and the ones
    // of the other systems (Windows' WARP, Apple's).
    for (std::string_view word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr (",
                                  "basic render driver", "software renderer"}) {
        if (contains_word(lower, word)) return true;
    }
    return false;
}

RendererKind choose_renderer(RendererKind asked, std::string_view driver,
                             std::string_view gl_renderer) {
    if (asked != RendererKind::Choose) return asked;
    if (!driver.empty()) {
        std::string lower(driver);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower == "software" ? RendererKind::Software : RendererKind::Accelerated;
    }
    return software_rasteriser(gl_renderer) ? RendererKind::Software : RendererKind::Accelerated;
}

}  // namespace vhost
