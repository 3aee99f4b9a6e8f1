// Start-up time and memory of a desktop program, seen from outside it: starts the program, polls
// the screen until its window's regions all show drawn content, then sums the proportional memory
// (PSS) of the program and every process it started. What the user sees on this display is what
// counts, so the program needs no hook of its own.
//
//   first_paint CLASS SETTLE_MS X,Y,W,H [X,Y,W,H ...] -- COMMAND [ARGS ...]
//
// CLASS names the window (its WM_CLASS name); a region counts as drawn once it holds several
// colours (text, not a blank fill). The memory is read SETTLE_MS after the drawn frame. Prints
// "drawn_ms=N pss_kb=N processes=N"; the program is then asked to quit (SIGTERM) and, when it
// lingers, its process group is killed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Area {
    int x, y, width, height;
};

// A colour count this high is text or drawing; a blank themed window has one or two.
constexpr size_t kDrawnColours = 4;

int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

bool has_class(Display* display, Window window, const std::string& name) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return false;
    bool match =
        (hint.res_name != nullptr && name == hint.res_name) || (hint.res_class != nullptr && name == hint.res_class);
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return match;
}

Window find_window(Display* display, Window parent, const std::string& name, int depth = 0) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        if (has_class(display, children[i], name))
            found = children[i];
        else if (depth < 2)
            found = find_window(display, children[i], name, depth + 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool drawn(Display* display, Window window, const Area& region) {
    XImage* image = XGetImage(display, window, region.x, region.y, region.width, region.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < region.height && colours.size() < kDrawnColours; y += 2) {
        for (int x = 0; x < region.width && colours.size() < kDrawnColours; x += 1) {
            colours.insert(XGetPixel(image, x, y));
        }
    }
    XDestroyImage(image);
    return colours.size() >= kDrawnColours;
}

// The program and every process below it (the engine's web and network processes).
std::vector<pid_t> process_tree(pid_t root) {
    std::map<pid_t, pid_t> parent;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2) parent[std::stoi(name)] = ppid;
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, ppid] : parent) {
            if (ppid == tree[i]) tree.push_back(pid);
        }
    }
    return tree;
}

long pss_kb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(1 << 12, '\n');
    }
    return 0;
}

bool parse_area(const char* text, Area& region) {
    return std::sscanf(text, "%d,%d,%d,%d", &region.x, &region.y, &region.width, &region.height) == 4 &&
           region.width > 0 && region.height > 0;
}

void stop(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, WNOHANG);
}

}  // namespace

int main(int argc, char** argv) {
    int separator = 1;
    while (separator < argc && std::strcmp(argv[separator], "--") != 0) ++separator;
    std::vector<Area> regions;
    for (int i = 3; i < separator; ++i) {
        Area region{};
        if (!parse_area(argv[i], region)) {
            std::fprintf(stderr, "first_paint: bad region %s\n", argv[i]);
            return 2;
        }
        regions.push_back(region);
    }
    if (separator < 3 || separator + 1 >= argc || regions.empty()) {
        std::fprintf(stderr, "usage: first_paint CLASS SETTLE_MS X,Y,W,H [X,Y,W,H ...] -- COMMAND [ARGS ...]\n");
        return 2;
    }
    const std::string name = argv[1];
    const int settle_ms = std::atoi(argv[2]);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_paint: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_errors);
    const Window root = DefaultRootWindow(display);

    const auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[separator + 1], argv + separator + 1);
        std::perror("first_paint: cannot start the program");
        _exit(127);
    }
    setpgid(child, child);

    const auto limit = start + std::chrono::minutes(3);
    Window window = 0;
    bool done = false;
    while (!done && Clock::now() < limit) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "first_paint: the program ended before it drew\n");
            return 1;
        }
        if (window == 0) window = find_window(display, root, name);
        if (window != 0) {
            done = true;
            for (const auto& region : regions) done = done && drawn(display, window, region);
        }
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!done) {
        stop(child);
        std::fprintf(stderr, "first_paint: nothing drawn within three minutes\n");
        return 1;
    }
    const double drawn_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    long total = 0;
    const auto tree = process_tree(child);
    for (pid_t pid : tree) {
        const long kb = pss_kb(pid);
        total += kb;
        // Where the memory sits, one process a line, for a profile of a missed goal.
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        std::fprintf(stderr, "first_paint: %s pss_kb=%ld\n", name.c_str(), kb);
    }
    std::printf("drawn_ms=%.1f pss_kb=%ld processes=%zu\n", drawn_ms, total, tree.size());
    std::fflush(stdout);
    stop(child);
    XCloseDisplay(display);
    return 0;
}
