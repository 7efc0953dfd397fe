# Import UML through the main window's command on a model of 200 classes,
# beside generating the same files directly.  Needs a display: its smoke run
# goes through the GUI tests' runner on their shared virtual display.
qz_add_gui_bench(import_command qz_gui)
