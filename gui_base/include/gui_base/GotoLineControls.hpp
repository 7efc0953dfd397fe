// The controls of the editor's "Go to line" dialog: the label "Line number:"
// (id 10201), the line field (10202) and OK (the default) and Cancel.  Made
// children of `parent`; the top sizer becomes the parent's sizer when
// `setSizer` is true and then, when `callFit` is true too, sets its size
// hints.  The caller attaches the field's validator.
#pragma once

class wxSizer;
class wxWindow;

enum { ID_GOTO_LINE_LABEL = 10201, ID_GOTO_LINE_TEXT = 10202 };

wxSizer* CreateGotoLineControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
