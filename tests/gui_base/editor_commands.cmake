# The external editor commands' test starts the argument-dumping stand-in.
target_compile_definitions(gui_base_editor_commands_test PRIVATE QZ_ARGDUMP="$<TARGET_FILE:qz_argdump>")
add_dependencies(gui_base_editor_commands_test qz_argdump)
