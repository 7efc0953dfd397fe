# Tool output into the Results window of the main window (a flood of a
# compiler run, a job's messages in ten open files, and tens of messages on
# each of a few lines followed by a second job) beside a bare text control.
qz_add_gui_bench(results_window qz_gui STANDIN INCLUDE ${CMAKE_SOURCE_DIR}/tests/gui)
