# The benchmark of the Import UML dialog opening on a large model.  It needs a
# display: its smoke run goes through the GUI tests' runner on their shared
# virtual display.
qz_add_gui_bench(import_dialog qz_dialogs)
