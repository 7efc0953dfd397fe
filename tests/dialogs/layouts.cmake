# The real file choosers make GIO read its MIME type data, whose blocks left
# at exit are suppressed for this program only.  Its choosers are checked
# again with the toolkit's text twice as large, where they ask for more room
# than a screen of 800x600 has.  The tooltip checks ask GTK itself how it
# lays a tooltip out.
if(TARGET dialogs_layouts_test)
  set_property(TEST dialogs_layouts_test APPEND PROPERTY ENVIRONMENT
               "QZ_LSAN_EXTRA=${CMAKE_CURRENT_SOURCE_DIR}/gui/frame_choosers.supp")
  qz_add_scaled_gui_runs(dialogs_layouts_test *FileChoosers* 2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QZ_LAYOUTS_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(dialogs_layouts_test PRIVATE PkgConfig::QZ_LAYOUTS_GTK)
endif()
