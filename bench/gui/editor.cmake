# The editor benchmarks (colouring, loading and saving; the editor notebook).
# They need a display: their smoke runs go through the GUI tests' runner on
# the shared virtual display.
qz_add_gui_bench(editor_lex qz_editor)
qz_add_gui_bench(editor_notebook qz_gui)
# The set-up of a job's tool run: its files noted before the tool starts.
qz_add_gui_bench(job_setup qz_gui)
