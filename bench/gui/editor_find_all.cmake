# "List all" in files beside a bare editing control's search loop.  It needs
# a display: its smoke run goes through the GUI tests' runner.
qz_add_gui_bench(editor_find_all qz_gui)
