/*
 * Acts on another program's window as a desktop would: finds it by the process id written on it,
 * closes, resizes, hides or shows it, and reads back what the X server holds about it. The X
 * library is loaded at run time into a table of function pointers, kept together with the
 * connection. connect() has to succeed first; until then the other calls return 0, false or an
 * empty string. The id that window_of() finds is then passed to the rest, which refuse 0. Calls
 * that change a window sync before they return, so the server has processed the request by then.
 */
#include "abuse/x11_peer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstring>

namespace abuse {

namespace {

// Loads one function of the library under the type of its declaration.
template <typename F>
bool load(void* library, const char* name, F* out) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) return false;
    static_assert(sizeof(F) == sizeof(void*));
    // dlsym gives an object pointer; its bytes are copied into the function pointer instead of
    // being cast, which is why the sizes are asserted equal.
    std::memcpy(out, &symbol, sizeof symbol);
    return true;
}

// A window that went away between two requests is no reason to stop the
// tests: errors are ignored.
int ignore_errors(Display*, XErrorEvent*) {
    // Xlib's default handler would end the whole test process. With this one the failed request
    // just reports failure through its own return value.
    return 0;
}

}  // namespace

struct X11Peer::Library {
    void* handle = nullptr;
    Display* display = nullptr;
    // The header's declarations are used only inside decltype, which is not evaluated, so these
    // members take the exact types without making the test binary link against libX11.
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XCloseDisplay) close_display = nullptr;
    decltype(&XDefaultRootWindow) root_window = nullptr;
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XQueryTree) query_tree = nullptr;
    decltype(&XGetWindowProperty) get_property = nullptr;
    decltype(&XChangeProperty) change_property = nullptr;
    decltype(&XDeleteProperty) delete_property = nullptr;
    // Within this struct a plain free() means this pointer, XFree, and not the C library's
    // function. Memory handed out by Xlib has to go back through it.
    decltype(&XFree) free = nullptr;
    decltype(&XSendEvent) send_event = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XResizeWindow) resize_window = nullptr;
    decltype(&XMapWindow) map_window = nullptr;
    decltype(&XUnmapWindow) unmap_window = nullptr;
    decltype(&XSetErrorHandler) set_error_handler = nullptr;
    decltype(&XGetWindowAttributes) get_attributes = nullptr;
    decltype(&XGetImage) get_image = nullptr;

    // False creates the atom when no client has named it yet, so a property can be asked for
    // before any window carries it.
    Atom atom(const char* name) { return intern_atom(display, name, False); }

    // The pid a window's owner wrote on it, -1 when none.
    long pid_of(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long rest = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (get_property(display, w, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &rest, &data) == Success &&
            data != nullptr) {
            // Xlib hands out items of format 32 as longs, so one item is read as an unsigned long
            // even where that is 8 bytes wide.
            if (format == 32 && items == 1)
                pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
            free(data);
        }
        return pid;
    }

    // Searches the tree under `w` two levels deep (a window manager, if
    // any, puts a frame around each top-level window).
    Window find(Window w, long pid, int depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (query_tree(display, w, &root, &parent, &children, &count) == 0) return 0;
        Window found = 0;
        // The whole level is compared before any child is descended into, so a top-level window
        // wins over a nested one with the same pid.
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            if (pid_of(children[i]) == pid) found = children[i];
        }
        // With depth 1 the children of `w` and their children are searched; the inner call gets
        // depth 0 and goes no deeper.
        for (unsigned int i = 0; i < count && found == 0 && depth > 0; ++i) {
            found = find(children[i], pid, depth - 1);
        }
        if (children != nullptr) free(children);
        return found;
    }

    bool send_to(Window w, Window target, Atom type, long l0, long l1, long mask) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        // The result only says that the event could be encoded and sent, not that the program
        // acted on it.
        const bool sent = send_event(display, target, False, mask, &event) != 0;
        sync(display, False);
        return sent;
    }
};

X11Peer::~X11Peer() {
    if (x_ == nullptr) return;
    // The display is closed before the library is unloaded, because close_display points into that
    // library. Either may be null after a connect() that failed partway.
    if (x_->display != nullptr) x_->close_display(x_->display);
    if (x_->handle != nullptr) dlclose(x_->handle);
    delete x_;
}

bool X11Peer::connect(std::string* why, const char* display) {
    // A peer that is already connected keeps its display, and the `display` argument is then
    // ignored.
    if (x_ != nullptr && x_->display != nullptr) return true;
    x_ = new Library;
    x_->handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x_->handle == nullptr) {
        *why = "the X library cannot be loaded";
        return false;
    }
    void* h = x_->handle;
    const bool loaded =
        load(h, "XOpenDisplay", &x_->open_display) &&
        load(h, "XCloseDisplay", &x_->close_display) &&
        load(h, "XDefaultRootWindow", &x_->root_window) &&
        load(h, "XInternAtom", &x_->intern_atom) && load(h, "XQueryTree", &x_->query_tree) &&
        load(h, "XGetWindowProperty", &x_->get_property) &&
        load(h, "XChangeProperty", &x_->change_property) &&
        load(h, "XDeleteProperty", &x_->delete_property) && load(h, "XFree", &x_->free) &&
        load(h, "XSendEvent", &x_->send_event) && load(h, "XSync", &x_->sync) &&
        load(h, "XResizeWindow", &x_->resize_window) && load(h, "XMapWindow", &x_->map_window) &&
        load(h, "XUnmapWindow", &x_->unmap_window) &&
        load(h, "XSetErrorHandler", &x_->set_error_handler) &&
        load(h, "XGetWindowAttributes", &x_->get_attributes) &&
        load(h, "XGetImage", &x_->get_image);
    if (!loaded) {
        *why = "the X library lacks a function";
        return false;
    }
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    x_->display = x_->open_display(display);
    if (x_->display == nullptr) {
        *why = "no X display can be opened";
        return false;
    }
    // The handler is global to the process, so it covers the connections of other peers too.
    x_->set_error_handler(ignore_errors);
    return true;
}

unsigned long X11Peer::window_of(pid_t pid) {
    if (x_ == nullptr || x_->display == nullptr) return 0;
    return x_->find(x_->root_window(x_->display), pid, 1);
}

bool X11Peer::close(unsigned long window) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return false;
    // This asks the program to close its window, as a close button does, and leaves the ending to
    // the program. With an empty event mask the server delivers the event to the client that
    // created the window.
    return x_->send_to(window, window, x_->atom("WM_PROTOCOLS"),
                       static_cast<long>(x_->atom("WM_DELETE_WINDOW")), CurrentTime, NoEventMask);
}

bool X11Peer::resize(unsigned long window, int width, int height) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return false;
    x_->resize_window(x_->display, window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    x_->sync(x_->display, False);
    return true;
}

bool X11Peer::minimise(unsigned long window) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return false;
    // What a window manager does when the minimise button is pressed: the
    // window's state says hidden, and the window leaves the screen.
    const Atom hidden = x_->atom("_NET_WM_STATE_HIDDEN");
    // Replacing the property drops other states listed there. Data of format 32 is passed as
    // longs, which an Atom already is.
    x_->change_property(x_->display, window, x_->atom("_NET_WM_STATE"), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&hidden), 1);
    x_->unmap_window(x_->display, window);
    x_->sync(x_->display, False);
    return true;
}

bool X11Peer::restore(unsigned long window) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return false;
    x_->delete_property(x_->display, window, x_->atom("_NET_WM_STATE"));
    x_->map_window(x_->display, window);
    x_->sync(x_->display, False);
    return true;
}

std::string X11Peer::title(unsigned long window) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return {};
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts units of 4 bytes, so at most 4096 bytes of the title are read. A window
    // without the property gives an empty string.
    if (x_->get_property(x_->display, window, x_->atom("_NET_WM_NAME"), 0, 1024, False,
                         x_->atom("UTF8_STRING"), &type, &format, &items, &rest,
                         &data) == Success &&
        data != nullptr) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), items);
        x_->free(data);
    }
    return text;
}

bool X11Peer::size(unsigned long window, int* width, int* height) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return false;
    XWindowAttributes attributes;
    if (x_->get_attributes(x_->display, window, &attributes) == 0) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

bool X11Peer::pixels(unsigned long window, std::vector<uint32_t>* rgb, int* width, int* height) {
    if (!size(window, width, height) || *width <= 0 || *height <= 0) return false;
    // The server refuses this for a window that is not viewable, for instance a minimised one; the
    // error is ignored and the null image becomes false.
    XImage* image = x_->get_image(x_->display, window, 0, 0, static_cast<unsigned>(*width),
                                  static_cast<unsigned>(*height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    rgb->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            // Pixels are read and the image is freed through the image's own function pointers, so
            // no further library functions need loading. Rows follow one another: in a window 640
            // wide, x 283 and y 49 land at 49 * 640 + 283 = 31643.
            const unsigned long p = image->f.get_pixel(image, x, y);
            (*rgb)[static_cast<size_t>(y) * static_cast<size_t>(*width) + x] =
                static_cast<uint32_t>(p & 0xFFFFFF);
        }
    }
    image->f.destroy_image(image);
    return true;
}

bool X11Peer::icon(unsigned long window, std::vector<uint32_t>* argb, int* width, int* height) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    // Items of format 32 come as longs, whatever the size of a long.
    if (x_->get_property(x_->display, window, x_->atom("_NET_WM_ICON"), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &items, &rest, &data) != Success ||
        data == nullptr) {
        return false;
    }
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    bool found = false;
    if (format == 32 && items >= 2) {
        const unsigned long w = values[0];
        const unsigned long h = values[1];
        // The sides are limited before they are multiplied, so w * h is at most 16777216 and
        // cannot overflow. A 64 by 64 icon needs 2 + 4096 items. One of 1024 by 1024 needs
        // 1048578, more than the 1048576 requested above, and is reported as not found.
        if (w > 0 && h > 0 && w <= 4096 && h <= 4096 && items - 2 >= w * h) {
            // Only the first image is taken when the property holds several sizes; the narrowing
            // to uint32_t keeps the low 32 bits of each long.
            argb->assign(values + 2, values + 2 + w * h);
            for (uint32_t& p : *argb) p &= 0xFFFFFFFFu;
            *width = static_cast<int>(w);
            *height = static_cast<int>(h);
            found = true;
        }
    }
    x_->free(data);
    return found;
}

bool X11Peer::minimum_size(unsigned long window, int* width, int* height) {
    if (x_ == nullptr || x_->display == nullptr || window == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    // The property's fields: flags, x, y, width, height, min_width,
    // min_height, ... (ICCCM 4.1.2.3).
    if (x_->get_property(x_->display, window, XA_WM_NORMAL_HINTS, 0, 18, False, XA_WM_SIZE_HINTS,
                         &type, &format, &items, &rest, &data) != Success ||
        data == nullptr) {
        return false;
    }
    const auto* values = reinterpret_cast<const long*>(data);
    // Seven items reach up to min_height at index 6. Without the PMinSize flag the two fields
    // carry no meaning, so the outputs are left untouched.
    const bool found = format == 32 && items >= 7 && (values[0] & PMinSize) != 0;
    if (found) {
        *width = static_cast<int>(values[5]);
        *height = static_cast<int>(values[6]);
    }
    x_->free(data);
    return found;
}

}  // namespace abuse
