# The replacement's test reads and sets access control lists.
target_link_libraries(oslib_safe_replace_test PRIVATE ${QZ_ACL_LIBRARY})
