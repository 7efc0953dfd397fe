# The real file choosers make GIO read its MIME type data, whose blocks left
# at exit are suppressed for this test only.
set_property(TEST gui_frame_choosers_test APPEND PROPERTY ENVIRONMENT
             "QZ_LSAN_EXTRA=${CMAKE_CURRENT_SOURCE_DIR}/gui/frame_choosers.supp")
