# The dialogs' layout checks run again with the toolkit's text half as large
# again, as on a display set to a larger text scale: what fits at one scale
# can be cut at another.  The run is the program's own test with the same
# properties, its screenshots in a folder of their own.
if(TARGET gui_frame_dialogs_test)
  add_test(NAME gui_frame_dialogs_test_scaled
           COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                   ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:gui_frame_dialogs_test>
                   --gtest_filter=*ControlsWhole*)
  foreach(property LABELS FIXTURES_REQUIRED RESOURCE_LOCK TIMEOUT ENVIRONMENT)
    get_test_property(gui_frame_dialogs_test ${property} value)
    if(property STREQUAL "ENVIRONMENT")
      list(TRANSFORM value REPLACE "^QZ_ARTIFACTS=(.*)$" "QZ_ARTIFACTS=\\1/scale-1.5")
      list(APPEND value "GDK_DPI_SCALE=1.5")
    endif()
    set_property(TEST gui_frame_dialogs_test_scaled PROPERTY ${property} "${value}")
  endforeach()
endif()
