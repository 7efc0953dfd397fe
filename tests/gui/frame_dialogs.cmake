# The dialogs' layout checks run again with the toolkit's text half as large
# again and twice as large, as on displays set to larger text scales: what
# fits at one scale can be cut at another.  Each run is the program's own
# test with the same properties, its screenshots in a folder of their own.
if(TARGET gui_frame_dialogs_test)
  foreach(scale 1.5 2)
    if(scale STREQUAL "1.5")
      set(name gui_frame_dialogs_test_scaled)
    else()
      set(name gui_frame_dialogs_test_scaled_${scale})
    endif()
    add_test(NAME ${name}
             COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                     ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:gui_frame_dialogs_test>
                     --gtest_filter=*ControlsWhole*)
    foreach(property LABELS FIXTURES_REQUIRED RESOURCE_LOCK TIMEOUT ENVIRONMENT)
      get_test_property(gui_frame_dialogs_test ${property} value)
      if(property STREQUAL "ENVIRONMENT")
        list(TRANSFORM value REPLACE "^QZ_ARTIFACTS=(.*)$" "QZ_ARTIFACTS=\\1/scale-${scale}")
        list(APPEND value "GDK_DPI_SCALE=${scale}")
      endif()
      set_property(TEST ${name} PROPERTY ${property} "${value}")
    endforeach()
  endforeach()
endif()
