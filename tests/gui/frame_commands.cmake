# The tool bars with long configuration names are checked again with the
# toolkit's text half as large again and twice as large.
if(TARGET gui_frame_commands_test)
  qz_add_scaled_gui_runs(gui_frame_commands_test *EveryToolStaysReachable* 1.5 2)
endif()
