// Another client of the X display, doing to a program's window what a
// window manager does on the user's behalf: asking it to close, resizing
// it, minimising and restoring it.
//
// The X library is loaded when the peer connects, so that the tests need
// nothing at build time but its headers; without a display or the library
// the peer does not connect and the tests that need it are skipped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace abuse {

class X11Peer {
  public:
    X11Peer() = default;
    ~X11Peer();
    X11Peer(const X11Peer&) = delete;
    X11Peer& operator=(const X11Peer&) = delete;

    // Connects to the display named (null: $DISPLAY); false with the reason
    // in *why.
    bool connect(std::string* why, const char* display = nullptr);

    // The top-level window of the process, 0 while it has none.
    unsigned long window_of(pid_t pid);
    // The close request of the window's close button (WM_DELETE_WINDOW).
    bool close(unsigned long window);
    bool resize(unsigned long window, int width, int height);
    // Minimising: the window is marked hidden and taken off the screen;
    // restoring puts it back.
    bool minimise(unsigned long window);
    bool restore(unsigned long window);

    // What a user sees of the window: its title, its size, and its pixels
    // (0xRRGGBB, row by row).
    std::string title(unsigned long window);
    bool size(unsigned long window, int* width, int* height);
    bool pixels(unsigned long window, std::vector<uint32_t>* rgb, int* width, int* height);
    // What a window manager shows and keeps: the window's icon
    // (_NET_WM_ICON, its first image, 0xAARRGGBB row by row) and the least
    // size its owner asks for (WM_NORMAL_HINTS); false when it has none.
    bool icon(unsigned long window, std::vector<uint32_t>* argb, int* width, int* height);
    bool minimum_size(unsigned long window, int* width, int* height);

  private:
    struct Library;
    Library* x_ = nullptr;
};

}  // namespace abuse
