# The main window's tool bars are checked again with the toolkit's text half
# as large again and twice as large: the window is then as narrow as its
# menu bar, whose text grows.
if(TARGET gui_frame_construction_test)
  qz_add_scaled_gui_runs(gui_frame_construction_test *EveryToolStaysReachable* 1.5 2)
endif()
