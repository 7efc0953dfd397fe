// What the tests need of GTK itself that wxWidgets does not offer: whether a
// button is the toolkit's default of its window, key presses that take the
// toolkit's own way from the window system to the focused widget, the window
// manager's close, where a widget, the inside of a group box and its caption
// really are on screen, how much of a scrolled window's content is in
// view, how wide a menu item is, where a window the toolkit lays out itself
// is and its Cancel, a window drawn into an image of its own, and a file
// chooser worked by its own calls.  The test machine has the toolkit's
// libraries but not their development headers, so the few functions used are
// looked up at run time in the libraries the program has already loaded; the
// structures written (a key event and the start every event shares) have kept
// their layout for all of GTK 3.
#include "GuiHarness.hpp"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menuitem.h>
#include <wx/time.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace qztest {

namespace {

// The toolkit's key event (GdkEventKey).
struct GdkEventKeyLayout {
    int type;
    void* window;
    std::int8_t sendEvent;
    std::uint32_t time;
    unsigned state;
    unsigned keyval;
    int length;
    char* string;
    std::uint16_t hardwareKeycode;
    std::uint8_t group;
    unsigned isModifier : 1;
};

// What every toolkit event starts with (GdkEventAny).
struct GdkEventAnyLayout {
    int type;
    void* window;
    std::int8_t sendEvent;
};

struct GdkKeymapKeyLayout {
    unsigned keycode;
    int group;
    int level;
};

constexpr int kGdkDelete = 0;
constexpr int kGdkKeyPress = 8;
constexpr int kGdkKeyRelease = 9;
constexpr int kCairoFormatArgb32 = 0;

template <class Function>
Function* lookUp(const char* name)
{
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (symbol == nullptr)
        ADD_FAILURE() << "the toolkit function " << name << " is not loaded";
    return reinterpret_cast<Function*>(symbol);
}

void* toplevelGdkWindow(wxWindow& window)
{
    static auto* getWindow = lookUp<void*(void*)>("gtk_widget_get_window");
    wxWindow* top = wxGetTopLevelParent(&window);
    if (top == nullptr || getWindow == nullptr)
        return nullptr;
    return getWindow(top->GetHandle());
}

void putKey(void* gdkWindow, int type, unsigned keyval)
{
    static auto* eventNew = lookUp<void*(int)>("gdk_event_new");
    static auto* eventPut = lookUp<void(void*)>("gdk_event_put");
    static auto* eventFree = lookUp<void(void*)>("gdk_event_free");
    static auto* setDevice = lookUp<void(void*, void*)>("gdk_event_set_device");
    static auto* displayDefault = lookUp<void*()>("gdk_display_get_default");
    static auto* defaultSeat = lookUp<void*(void*)>("gdk_display_get_default_seat");
    static auto* seatKeyboard = lookUp<void*(void*)>("gdk_seat_get_keyboard");
    static auto* keymapFor = lookUp<void*(void*)>("gdk_keymap_get_for_display");
    static auto* entriesFor =
        lookUp<int(void*, unsigned, GdkKeymapKeyLayout**, int*)>("gdk_keymap_get_entries_for_keyval");
    static auto* gFree = lookUp<void(void*)>("g_free");
    static auto* strdup = lookUp<char*(const char*)>("g_strdup");
    static auto* ref = lookUp<void*(void*)>("g_object_ref");
    if (!eventNew || !eventPut || !eventFree || !setDevice || !displayDefault || !defaultSeat || !seatKeyboard
        || !keymapFor || !entriesFor || !gFree || !strdup || !ref)
        return;

    auto* event = static_cast<GdkEventKeyLayout*>(eventNew(type));
    event->window = ref(gdkWindow);
    event->sendEvent = 0;
    event->time = 0;  // GDK_CURRENT_TIME
    event->state = 0;
    event->keyval = keyval;
    event->length = 0;
    event->string = strdup("");
    void* display = displayDefault();
    GdkKeymapKeyLayout* keys = nullptr;
    int count = 0;
    if (entriesFor(keymapFor(display), keyval, &keys, &count) && count > 0) {
        event->hardwareKeycode = static_cast<std::uint16_t>(keys[0].keycode);
        event->group = static_cast<std::uint8_t>(keys[0].group);
    }
    gFree(keys);
    setDevice(event, seatKeyboard(defaultSeat(display)));
    eventPut(event);
    eventFree(event);
}

// Where GTK has put `widget` (a widget of `window`) on the screen.
wxRect widgetScreenRect(wxWindow& window, void* widget)
{
    static auto* translate = lookUp<int(void*, void*, int, int, int*, int*)>("gtk_widget_translate_coordinates");
    static auto* width = lookUp<int(void*)>("gtk_widget_get_allocated_width");
    static auto* height = lookUp<int(void*)>("gtk_widget_get_allocated_height");
    wxWindow* top = wxGetTopLevelParent(&window);
    if (!translate || !width || !height || top == nullptr || top->m_wxwindow == nullptr || widget == nullptr)
        return wxRect();
    // Measured from the top-level window's client area, whose place on the
    // screen wxWidgets knows.
    int x = 0, y = 0;
    if (!translate(widget, top->m_wxwindow, 0, 0, &x, &y)) {
        ADD_FAILURE() << "the toolkit cannot place a widget of a " << window.GetClassInfo()->GetClassName();
        return wxRect();
    }
    return wxRect(top->ClientToScreen(wxPoint(x, y)), wxSize(width(widget), height(widget)));
}

// Text for a message: the bytes of a name, those that are not printable
// ASCII as \xNN.
std::string shown(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
        }
    }
    return text;
}

// Works a GtkFileChooserDialog from the toolkit's main context, as its
// user would, one step a tick: once the dialog is on screen, goes to the
// folder and picks there; once the chooser holds the pick (its folder
// loaded and the files selected), accepts, and waits for the dialog to end.
// A step not done within ten seconds fails the test and cancels the dialog.
class ChooserDriver {
public:
    ChooserDriver(wxDialog& dialog, std::string folder, std::vector<std::string> names, std::string start)
        : m_dialog(&dialog), m_folder(std::move(folder)), m_names(std::move(names)), m_start(std::move(start)),
          m_deadline(wxGetLocalTimeMillis() + 10000)
    {
        g_timeout_add(10, &ChooserDriver::Tick, this);
    }

private:
    // GtkFileChooserAction and GtkResponseType.
    enum { kOpen = 0, kSave = 1, kSelectFolder = 2 };
    enum { kAccept = -3, kCancel = -6 };

    static gboolean Tick(gpointer self)
    {
        auto* driver = static_cast<ChooserDriver*>(self);
        if (driver->Step())
            return G_SOURCE_CONTINUE;
        delete driver;
        return G_SOURCE_REMOVE;
    }

    // Whether to go on ticking.
    bool Step()
    {
        static auto* action = lookUp<int(void*)>("gtk_file_chooser_get_action");
        static auto* respond = lookUp<void(void*, int)>("gtk_dialog_response");
        if (!action || !respond || !m_dialog || (m_accepted && !m_dialog->IsModal()))
            return false;  // the dialog has ended: nothing left to do
        void* chooser = m_dialog->GetHandle();
        const bool late = wxGetLocalTimeMillis() > m_deadline;
        if (m_accepted) {
            if (!late)
                return true;
            ADD_FAILURE() << "the toolkit's chooser did not end when its pick was accepted";
            respond(chooser, kCancel);
            return false;
        }
        if (!m_picked) {
            if (!m_dialog->IsShownOnScreen() && !late)
                return true;
            // The chooser shows the folder it was asked to open in once it
            // has looked it up.
            if (!m_start.empty()) {
                static auto* folder = lookUp<char*(void*)>("gtk_file_chooser_get_current_folder");
                char* name = folder != nullptr ? folder(chooser) : nullptr;
                const std::string current = name != nullptr ? name : "";
                g_free(name);
                if (current != m_start) {
                    if (!late)
                        return true;
                    ADD_FAILURE() << "the toolkit's chooser opened in " << shown(current) << ", not in "
                                  << shown(m_start);
                }
            }
            m_expected = Pick(chooser, action(chooser));
            m_picked = true;
            if (!m_expected.empty())
                return true;
            ADD_FAILURE() << "nothing to pick in the toolkit's chooser";
            respond(chooser, kCancel);
            return false;
        }
        const std::vector<std::string> held = Held(chooser);
        if (m_names.size() > 1 && held == std::vector<std::string>{m_folder + "/" + m_names[0]})
            SelectTheOthers(chooser);
        if (held == m_expected) {
            respond(chooser, kAccept);
            m_accepted = true;
            m_deadline = wxGetLocalTimeMillis() + 10000;
            return true;
        }
        if (!late)
            return true;
        std::string message = "the toolkit's chooser never held the pick:";
        for (const std::string& name : m_expected)
            message += " " + shown(name);
        message += "; it holds:";
        for (const std::string& name : held)
            message += " " + shown(name);
        ADD_FAILURE() << message;
        respond(chooser, kCancel);
        return false;
    }

    // Goes to the folder and picks there; answers the names the chooser
    // then holds, in order.
    std::vector<std::string> Pick(void* chooser, int kind)
    {
        static auto* setFolder = lookUp<int(void*, const char*)>("gtk_file_chooser_set_current_folder");
        static auto* unselectAll = lookUp<void(void*)>("gtk_file_chooser_unselect_all");
        static auto* select = lookUp<int(void*, const char*)>("gtk_file_chooser_select_filename");
        static auto* setName = lookUp<void(void*, const char*)>("gtk_file_chooser_set_current_name");
        static auto* confirmOverwrite =
            lookUp<void(void*, int)>("gtk_file_chooser_set_do_overwrite_confirmation");
        if (!setFolder || !unselectAll || !select || !setName || !confirmOverwrite)
            return {};
        std::vector<std::string> expected;
        if (kind == kSelectFolder) {
            setFolder(chooser, m_folder.c_str());
            expected.push_back(m_folder);
        } else if (kind == kSave) {
            setFolder(chooser, m_folder.c_str());
            // A typed name; the user agrees to replace a file of that name.
            confirmOverwrite(chooser, 0);
            setName(chooser, m_names.empty() ? "" : m_names[0].c_str());
            expected.push_back(m_folder + "/" + (m_names.empty() ? "" : m_names[0]));
        } else if (kind == kOpen) {
            setFolder(chooser, m_folder.c_str());
            unselectAll(chooser);
            if (!m_names.empty())
                select(chooser, (m_folder + "/" + m_names[0]).c_str());
            for (const std::string& name : m_names)
                expected.push_back(m_folder + "/" + name);
        } else {
            ADD_FAILURE() << "a chooser of kind " << kind << " cannot be worked";
        }
        std::sort(expected.begin(), expected.end());
        return expected;
    }

    // Once the folder is read (the first file is selected): the chooser
    // selects one file at a time, each selection replacing the one before,
    // so every file is selected and those not picked are unselected.
    void SelectTheOthers(void* chooser)
    {
        static auto* selectAll = lookUp<void(void*)>("gtk_file_chooser_select_all");
        static auto* unselect = lookUp<void(void*, const char*)>("gtk_file_chooser_unselect_filename");
        if (!selectAll || !unselect)
            return;
        selectAll(chooser);
        if (DIR* folder = ::opendir(m_folder.c_str())) {
            while (const dirent* entry = ::readdir(folder)) {
                const std::string path = m_folder + "/" + entry->d_name;
                if (!std::binary_search(m_expected.begin(), m_expected.end(), path))
                    unselect(chooser, path.c_str());
            }
            ::closedir(folder);
        }
    }

    static std::vector<std::string> Held(void* chooser)
    {
        static auto* names = lookUp<GSList*(void*)>("gtk_file_chooser_get_filenames");
        std::vector<std::string> held;
        if (names == nullptr)
            return held;
        GSList* list = names(chooser);
        for (GSList* item = list; item != nullptr; item = item->next)
            held.emplace_back(static_cast<const char*>(item->data));
        g_slist_free_full(list, g_free);
        std::sort(held.begin(), held.end());
        return held;
    }

    wxWeakRef<wxDialog> m_dialog;
    const std::string m_folder;
    const std::vector<std::string> m_names;
    const std::string m_start;
    wxLongLong m_deadline;
    bool m_picked = false;
    bool m_accepted = false;
    std::vector<std::string> m_expected;
};

}  // namespace

void DriveToolkitChooser(wxDialog& dialog, const std::string& folder, const std::vector<std::string>& names,
                         const std::string& start)
{
    new ChooserDriver(dialog, folder, names, start);  // deletes itself when done
}

bool IsToolkitDefault(wxWindow& button)
{
    // The window's default widget, not the widget's "has default" state,
    // which GTK hands to a focused button for as long as it has the focus.
    static auto* toplevel = lookUp<void*(void*)>("gtk_widget_get_toplevel");
    static auto* defaultWidget = lookUp<void*(void*)>("gtk_window_get_default_widget");
    if (toplevel == nullptr || defaultWidget == nullptr || button.GetHandle() == nullptr)
        return false;
    return defaultWidget(toplevel(button.GetHandle())) == button.GetHandle();
}

wxSize ToolkitMinimumSize(wxWindow& window)
{
    static auto* width = lookUp<void(void*, int*, int*)>("gtk_widget_get_preferred_width");
    static auto* height = lookUp<void(void*, int*, int*)>("gtk_widget_get_preferred_height");
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
    if (width == nullptr || height == nullptr || window.GetHandle() == nullptr)
        return wxSize(0, 0);
    width(window.GetHandle(), &minimumWidth, &naturalWidth);
    height(window.GetHandle(), &minimumHeight, &naturalHeight);
    return wxSize(minimumWidth, minimumHeight);
}

wxRect ToolkitScreenRect(wxWindow& window)
{
    return widgetScreenRect(window, window.GetHandle());
}

wxRect ToolkitFrameRect(wxWindow& window)
{
    struct Rectangle {
        int x, y, width, height;
    };
    static auto* extents = lookUp<void(void*, Rectangle*)>("gdk_window_get_frame_extents");
    void* gdkWindow = toplevelGdkWindow(window);
    if (extents == nullptr || gdkWindow == nullptr)
        return wxRect();
    Rectangle frame{};
    extents(gdkWindow, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

wxRect ToolkitGroupInterior(wxWindow& box)
{
    // wxWidgets puts the box's children into a container that is the GTK
    // frame's one child, which GTK places inside the frame's border and
    // below its label.
    static auto* child = lookUp<void*(void*)>("gtk_bin_get_child");
    static auto* frameType = lookUp<std::size_t()>("gtk_frame_get_type");
    static auto* isA = lookUp<int(void*, std::size_t)>("g_type_check_instance_is_a");
    void* frame = box.GetHandle();
    if (!child || !frameType || !isA || frame == nullptr)
        return wxRect();
    if (!isA(frame, frameType())) {
        ADD_FAILURE() << "a " << box.GetClassInfo()->GetClassName() << " is not a GTK frame";
        return wxRect();
    }
    void* inside = child(frame);
    return inside == nullptr ? wxRect() : widgetScreenRect(box, inside);
}

ToolkitCaption ToolkitGroupCaption(wxWindow& box)
{
    static auto* frameType = lookUp<std::size_t()>("gtk_frame_get_type");
    static auto* isA = lookUp<int(void*, std::size_t)>("g_type_check_instance_is_a");
    static auto* labelWidget = lookUp<void*(void*)>("gtk_frame_get_label_widget");
    static auto* visible = lookUp<int(void*)>("gtk_widget_get_visible");
    static auto* width = lookUp<void(void*, int*, int*)>("gtk_widget_get_preferred_width");
    static auto* height = lookUp<void(void*, int*, int*)>("gtk_widget_get_preferred_height");
    void* frame = box.GetHandle();
    if (!frameType || !isA || !labelWidget || !visible || !width || !height || frame == nullptr)
        return {};
    if (!isA(frame, frameType())) {
        ADD_FAILURE() << "a " << box.GetClassInfo()->GetClassName() << " is not a GTK frame";
        return {};
    }
    void* label = labelWidget(frame);
    if (label == nullptr || !visible(label))
        return {};
    // A frame gives its label at most its natural width, and less when the
    // frame is narrower: the label then draws its text cut at both ends.
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
    width(label, &minimumWidth, &naturalWidth);
    height(label, &minimumHeight, &naturalHeight);
    return {widgetScreenRect(box, label), wxSize(naturalWidth, naturalHeight)};
}

wxRect ToolkitWindowRect(wxWindow& window)
{
    static auto* mapped = lookUp<int(void*)>("gtk_widget_get_mapped");
    static auto* position = lookUp<void(void*, int*, int*)>("gtk_window_get_position");
    static auto* width = lookUp<int(void*)>("gtk_widget_get_allocated_width");
    static auto* height = lookUp<int(void*)>("gtk_widget_get_allocated_height");
    void* widget = window.GetHandle();
    if (!mapped || !position || !width || !height || widget == nullptr || !mapped(widget))
        return wxRect();
    int x = 0, y = 0;
    position(widget, &x, &y);
    return wxRect(x, y, width(widget), height(widget));
}

void ToolkitCancel(wxDialog& dialog)
{
    static auto* respond = lookUp<void(void*, int)>("gtk_dialog_response");
    constexpr int kCancel = -6;  // GTK_RESPONSE_CANCEL
    if (respond != nullptr && dialog.GetHandle() != nullptr)
        respond(dialog.GetHandle(), kCancel);
}

wxSize ToolkitMenuItemSize(wxMenuItem& item)
{
    static auto* width = lookUp<void(void*, int*, int*)>("gtk_widget_get_preferred_width");
    static auto* height = lookUp<void(void*, int*, int*)>("gtk_widget_get_preferred_height");
    void* widget = item.GetMenuItem();
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
    if (width == nullptr || height == nullptr || widget == nullptr)
        return wxSize(0, 0);
    width(widget, &minimumWidth, &naturalWidth);
    height(widget, &minimumHeight, &naturalHeight);
    return wxSize(naturalWidth, naturalHeight);
}

ToolkitScrollExtent ToolkitScrolledContent(wxWindow& window)
{
    static auto* scrolledType = lookUp<std::size_t()>("gtk_scrolled_window_get_type");
    static auto* isA = lookUp<int(void*, std::size_t)>("g_type_check_instance_is_a");
    static auto* horizontal = lookUp<void*(void*)>("gtk_scrolled_window_get_hadjustment");
    static auto* vertical = lookUp<void*(void*)>("gtk_scrolled_window_get_vadjustment");
    static auto* page = lookUp<double(void*)>("gtk_adjustment_get_page_size");
    static auto* lower = lookUp<double(void*)>("gtk_adjustment_get_lower");
    static auto* upper = lookUp<double(void*)>("gtk_adjustment_get_upper");
    void* widget = window.GetHandle();
    if (!scrolledType || !isA || !horizontal || !vertical || !page || !lower || !upper || widget == nullptr
        || !isA(widget, scrolledType()))
        return {};
    void* across = horizontal(widget);
    void* down = vertical(widget);
    if (across == nullptr || down == nullptr)
        return {};
    // An adjustment's range is whole pixels, its page the size in view.
    auto pixels = [](double value) { return static_cast<int>(value + 0.5); };
    return {wxSize(pixels(page(across)), pixels(page(down))),
            wxSize(pixels(upper(across) - lower(across)), pixels(upper(down) - lower(down)))};
}

void PressKey(wxWindow& target, unsigned keyval)
{
    void* gdkWindow = toplevelGdkWindow(target);
    if (gdkWindow == nullptr) {
        ADD_FAILURE() << "the window to press a key in is not realized";
        return;
    }
    target.SetFocus();
    Flush();
    putKey(gdkWindow, kGdkKeyPress, keyval);
    putKey(gdkWindow, kGdkKeyRelease, keyval);
    Flush();
}

void PutWindowManagerClose(wxWindow& window)
{
    static auto* eventNew = lookUp<void*(int)>("gdk_event_new");
    static auto* eventPut = lookUp<void(void*)>("gdk_event_put");
    static auto* eventFree = lookUp<void(void*)>("gdk_event_free");
    static auto* ref = lookUp<void*(void*)>("g_object_ref");
    void* gdkWindow = toplevelGdkWindow(window);
    if (gdkWindow == nullptr) {
        ADD_FAILURE() << "the window to close is not realized";
        return;
    }
    if (!eventNew || !eventPut || !eventFree || !ref)
        return;
    auto* event = static_cast<GdkEventAnyLayout*>(eventNew(kGdkDelete));
    event->window = ref(gdkWindow);
    event->sendEvent = 1;  // the window manager's message
    eventPut(event);
    eventFree(event);
}

void PressKeyWhereFocused(unsigned keyval)
{
    static auto* isActive = lookUp<int(void*)>("gtk_window_is_active");
    if (isActive == nullptr)
        return;
    Flush();
    wxWindow* active = nullptr;
    for (wxWindow* top : wxTopLevelWindows) {
        if (top->IsShown() && top->GetHandle() != nullptr && isActive(top->GetHandle()))
            active = top;
    }
    if (active == nullptr) {
        ADD_FAILURE() << "no window has the keyboard";
        return;
    }
    void* gdkWindow = toplevelGdkWindow(*active);
    if (gdkWindow == nullptr) {
        ADD_FAILURE() << "the window with the keyboard is not realized";
        return;
    }
    putKey(gdkWindow, kGdkKeyPress, keyval);
    putKey(gdkWindow, kGdkKeyRelease, keyval);
    Flush();
}

bool DrawWindow(wxWindow& window, wxImage& image)
{
    static auto* width = lookUp<int(void*)>("gtk_widget_get_allocated_width");
    static auto* height = lookUp<int(void*)>("gtk_widget_get_allocated_height");
    static auto* draw = lookUp<void(void*, void*)>("gtk_widget_draw");
    static auto* surfaceCreate = lookUp<void*(int, int, int)>("cairo_image_surface_create");
    static auto* cairoCreate = lookUp<void*(void*)>("cairo_create");
    static auto* cairoDestroy = lookUp<void(void*)>("cairo_destroy");
    static auto* surfaceFlush = lookUp<void(void*)>("cairo_surface_flush");
    static auto* surfaceData = lookUp<unsigned char*(void*)>("cairo_image_surface_get_data");
    static auto* surfaceStride = lookUp<int(void*)>("cairo_image_surface_get_stride");
    static auto* surfaceDestroy = lookUp<void(void*)>("cairo_surface_destroy");
    static auto* surfaceStatus = lookUp<int(void*)>("cairo_surface_status");
    if (!width || !height || !draw || !surfaceCreate || !cairoCreate || !cairoDestroy || !surfaceFlush
        || !surfaceData || !surfaceStride || !surfaceDestroy || !surfaceStatus)
        return false;
    static auto* checkResize = lookUp<void(void*)>("gtk_container_check_resize");
    if (checkResize == nullptr)
        return false;
    Flush();
    void* widget = window.GetHandle();
    // Lays out what is still waiting for it: the toolkit draws only laid-out
    // widgets.
    checkResize(widget);
    const int w = width(widget);
    const int h = height(widget);
    if (w <= 0 || h <= 0)
        return false;
    void* surface = surfaceCreate(kCairoFormatArgb32, w, h);
    if (surfaceStatus(surface) != 0) {
        surfaceDestroy(surface);
        return false;
    }
    void* cairo = cairoCreate(surface);
    draw(widget, cairo);
    cairoDestroy(cairo);
    surfaceFlush(surface);
    const unsigned char* data = surfaceData(surface);
    const int stride = surfaceStride(surface);
    image.Create(w, h, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            // Premultiplied ARGB; the window is opaque, so alpha can be left out.
            const std::uint32_t pixel = row[x];
            *rgb++ = static_cast<unsigned char>(pixel >> 16);
            *rgb++ = static_cast<unsigned char>(pixel >> 8);
            *rgb++ = static_cast<unsigned char>(pixel);
        }
    }
    surfaceDestroy(surface);
    return true;
}

}  // namespace qztest
