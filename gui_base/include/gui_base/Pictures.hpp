// The program's small pictures.  Each call makes a new bitmap.
#pragma once

#include <wx/bitmap.h>

// The 30 command pictures, by index 0 to 29 or by picture id 10298 to 10327;
// a null bitmap for anything else.  All are 16x16.
wxBitmap GetToolBitmap(int indexOrId);
// The bookmark marker (16x16) for 10328 and for 0; a null bitmap otherwise.
wxBitmap GetMarkerBitmap(int id);
// The file-type icons (22x22): 0 project or folder, 1 file, 2 search; a null
// bitmap for any other index.
wxBitmap GetImageListBitmap(int index);
// The main window's icon, 32x32.
wxBitmap GetAppIconBitmap();
