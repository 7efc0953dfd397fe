# The collection and string tests run once more against the pooled runtime,
# where nodes and element blocks come back through the free lists.
qz_pooled_test(runtime_seq_test)
qz_pooled_test(runtime_string_test)
qz_pooled_test(runtime_set_test)
qz_pooled_test(runtime_map_test)
qz_pooled_test(runtime_tuple_test)
qz_pooled_test(runtime_totext_test)
