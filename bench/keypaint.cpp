// Key-to-screen latency, measured from outside the browser engine: presses a key
// through the X server's test extension and polls a screen rectangle until its
// pixels change. It sees exactly what a user would see on this display, so work
// an engine does after its own "frame done" signal (compositing, copying to the
// window) is counted too.
//
//   keypaint WINDOW X Y WIDTH HEIGHT COUNT GAP_MS [KEYS]
//
// WINDOW is the X window that gets the keyboard focus; the rectangle is in screen
// coordinates. KEYS are the keys pressed in turn, lower-case letters and spaces
// ("abcdefghij" unless given). Prints one latency a line, in milliseconds.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> grab(Display* display, Window root, int x, int y, int width, int height) {
    XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "keypaint: cannot read the screen rectangle\n");
        std::exit(1);
    }
    std::vector<char> pixels(image->data, image->data + static_cast<size_t>(image->bytes_per_line) * height);
    XDestroyImage(image);
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr, "usage: keypaint WINDOW X Y WIDTH HEIGHT COUNT GAP_MS [KEYS]\n");
        return 2;
    }
    const std::string keys = argc == 9 ? argv[8] : "abcdefghij";
    if (keys.empty() || keys.find_first_not_of("abcdefghijklmnopqrstuvwxyz ") != std::string::npos) {
        std::fprintf(stderr, "keypaint: KEYS must be lower-case letters and spaces, not \"%s\"\n", keys.c_str());
        return 2;
    }
    Window window = 0;
    try {
        window = std::stoul(argv[1], nullptr, 0);
    } catch (const std::exception&) {
        std::fprintf(stderr, "keypaint: WINDOW must be an X window id, not \"%s\"\n", argv[1]);
        return 2;
    }
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    const int count = std::atoi(argv[6]);
    const int gap_ms = std::atoi(argv[7]);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "keypaint: cannot open the display\n");
        return 1;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "keypaint: the display has no XTEST extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > screen_width || y + height > screen_height) {
        std::fprintf(stderr, "keypaint: the rectangle %dx%d+%d+%d is not inside the %dx%d screen\n", width, height, x,
                     y, screen_width, screen_height);
        return 1;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    for (int i = 0; i < count; ++i) {
        const char typed = keys[static_cast<size_t>(i) % keys.size()];
        const KeyCode key = XKeysymToKeycode(display, typed == ' ' ? XK_space : XK_a + (typed - 'a'));
        const std::vector<char> before = grab(display, root, x, y, width, height);
        const auto start = Clock::now();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
        double latency = -1;
        while (Clock::now() - start < std::chrono::seconds(2)) {
            if (grab(display, root, x, y, width, height) != before) {
                latency = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
            // Leave the cores to the browser between looks; a quarter millisecond is finer than any frame.
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        if (latency < 0) {
            std::fprintf(stderr, "keypaint: key %d never changed the rectangle\n", i + 1);
            return 1;
        }
        std::printf("%.2f\n", latency);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    }
    XCloseDisplay(display);
    return 0;
}
