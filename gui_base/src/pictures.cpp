/*
 * Builds the program's bitmaps from picture data compiled into it, either XPM or raw RGB bytes.
 * The functions share no state and make a new bitmap on each call. A number outside the known
 * range gives an invalid bitmap, which a caller can tell by IsOk().
 */
#include "gui_base/Pictures.hpp"

#include <cstdlib>
#include <cstring>

#include <wx/image.h>

#include "PictureData.hpp"
#include "gui_base/CommandIds.hpp"

namespace {

// RGB bytes to a bitmap whose background colour (240,240,240) is transparent.
wxBitmap fromRgb(const unsigned char* data, int size)
{
    // wxImage frees its data with free(), so it gets a malloc'ed copy.
    size_t bytes = static_cast<size_t>(size) * size * 3;
    auto* copy = static_cast<unsigned char*>(malloc(bytes));
    if (copy == nullptr)
        return wxBitmap();
    memcpy(copy, data, bytes);
    wxImage image(size, size, copy);
    image.SetMaskColour(240, 240, 240);
    return wxBitmap(image);
}

}  // namespace

wxBitmap GetToolBitmap(int indexOrId)
{
    int index = indexOrId;
    // Takes a command id as well as a plain index: kFirstPictureId + 3 becomes 3.
    if (index >= kFirstPictureId && index < kFirstPictureId + kToolPictureCount)
        index -= kFirstPictureId;
    if (index < 0 || index >= kToolPictureCount)
        return wxBitmap();
    // XPM pictures come first in the numbering, so index kToolXpmCount is entry 0 of the RGB
    // table.
    if (index < qzgui::kToolXpmCount)
        return wxBitmap(qzgui::kToolXpm[index]);
    return fromRgb(qzgui::kToolRgb[index - qzgui::kToolXpmCount], qzgui::kToolSize);
}

wxBitmap GetMarkerBitmap(int id)
{
    if (id != 0 && id != kMarkerPictureId)
        return wxBitmap();
    return wxBitmap(qzgui::kMarkerXpm);
}

wxBitmap GetImageListBitmap(int index)
{
    switch (index) {
    case 0:
        return fromRgb(qzgui::kDirIconRgb, qzgui::kListIconSize);
    case 1:
        return fromRgb(qzgui::kFileIconRgb, qzgui::kListIconSize);
    case 2:
        return wxBitmap(qzgui::kSearchIconXpm);
    default:
        return wxBitmap();
    }
}

wxBitmap GetAppIconBitmap()
{
    return wxBitmap(qzgui::kAppIconXpm);
}
