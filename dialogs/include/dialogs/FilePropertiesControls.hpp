// The controls of the file-properties dialog: a "File properties:" group
// with the read-only fields full path (10204), last modified (10206) and file
// size (10208), each beside its label (10203, 10205, 10207), the disabled
// read-only check box (10210, label 10209), and a default OK button.  Made
// children of `parent`; the top sizer becomes the parent's sizer when
// `setSizer` is true and then, when `callFit` is true too, sets its size
// hints.  The caller fills the fields.
#pragma once

class wxSizer;
class wxWindow;

enum {
    ID_FILEPROP_PATH_LABEL = 10203,
    ID_FILEPROP_PATH = 10204,
    ID_FILEPROP_MODIFIED_LABEL = 10205,
    ID_FILEPROP_MODIFIED = 10206,
    ID_FILEPROP_SIZE_LABEL = 10207,
    ID_FILEPROP_SIZE = 10208,
    ID_FILEPROP_READONLY_LABEL = 10209,
    ID_FILEPROP_READONLY = 10210,
};

wxSizer* CreateFilePropertiesControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
