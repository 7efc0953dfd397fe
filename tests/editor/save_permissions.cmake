# The save kinds' test reads and sets access control lists.
target_link_libraries(editor_save_permissions_test PRIVATE ${QZ_ACL_LIBRARY})
