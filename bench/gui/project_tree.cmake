# Reading a large project into the project tree, and the program's start-up
# to its first paint.  Both need a display: their smoke runs go through the
# GUI tests' runner on the shared virtual display.
qz_add_gui_bench(project_tree qz_gui)
qz_add_gui_bench(gui_startup qz_gui)
