# A job's messages on few lines beside the same number spread over as many
# lines, into the Results window and the editor's boxes of a main window.
qz_add_gui_bench(message_boxes qz_gui STANDIN)
