# The benchmark of the modeless notice.  It needs a display: its smoke run
# goes through the GUI tests' runner on their shared virtual display.
qz_add_gui_bench(notice qz_dialogs)
