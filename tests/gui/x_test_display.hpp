// A connection of the tests' own to the display, for what wxUIActionSimulator
// does not do: the X server's raw test events for keys and buttons, the key
// values of each level, the keyboard's layout group.
#pragma once

#include <dlfcn.h>

namespace qztest {

// The X calls, looked up at run time as the toolkit's own libraries bring
// them; a call that is missing stays null, and its user checks it beside
// ok(), which tells that the display is open.
class XTestDisplay {
public:
    XTestDisplay()
    {
        void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* const xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (x11 == nullptr || xtst == nullptr)
            return;
        m_open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        m_close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
        toCode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11, "XKeysymToKeycode"));
        toSym = reinterpret_cast<unsigned long (*)(void*, unsigned char, int, int)>(
            dlsym(x11, "XkbKeycodeToKeysym"));
        flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
        lockGroup = reinterpret_cast<int (*)(void*, unsigned, unsigned)>(dlsym(x11, "XkbLockGroup"));
        key = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
        motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
        if (m_open && m_close)
            display = m_open(nullptr);
    }
    ~XTestDisplay()
    {
        if (display != nullptr)
            m_close(display);
    }
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    bool ok() const { return display != nullptr; }

    void* display = nullptr;
    unsigned char (*toCode)(void*, unsigned long) = nullptr;             // XKeysymToKeycode
    unsigned long (*toSym)(void*, unsigned char, int, int) = nullptr;    // XkbKeycodeToKeysym
    int (*flush)(void*) = nullptr;                                       // XFlush
    int (*lockGroup)(void*, unsigned, unsigned) = nullptr;               // XkbLockGroup
    int (*key)(void*, unsigned, int, unsigned long) = nullptr;           // XTestFakeKeyEvent
    int (*motion)(void*, int, int, int, unsigned long) = nullptr;        // XTestFakeMotionEvent
    int (*button)(void*, unsigned, int, unsigned long) = nullptr;        // XTestFakeButtonEvent

private:
    void* (*m_open)(const char*) = nullptr;
    int (*m_close)(void*) = nullptr;
};

}  // namespace qztest
