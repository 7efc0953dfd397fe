# The searches over a project's files run in the notebook of the layer above.
target_link_libraries(editor_search_special_files_test PRIVATE qz_gui)
