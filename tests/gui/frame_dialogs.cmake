# The layout checks run again as on smaller screens and at larger text
# scales: what fits on one screen or at one scale can be cut on another.
# Each run is the program's own test with the same properties, on a screen
# of the shared display (xvfb_start.sh: 1 is 1024x768, 2 is 800x600) and
# with the toolkit's text scaled (GDK_DPI_SCALE), its screenshots in a
# folder of their own:
#   _small     text as it is, on 800x600;
#   _scaled    text half as large again, on 1024x768;
#   _scaled_2  text twice as large, on 800x600.
if(TARGET gui_frame_dialogs_test)
  foreach(run "small;1;2" "scaled;1.5;1" "scaled_2;2;2")
    list(GET run 0 suffix)
    list(GET run 1 scale)
    list(GET run 2 screen)
    qz_add_gui_test_run(gui_frame_dialogs_test gui_frame_dialogs_test_${suffix} *ControlsWhole* ${suffix}
                        GDK_DPI_SCALE=${scale} QZ_SCREEN=${screen})
  endforeach()
endif()
