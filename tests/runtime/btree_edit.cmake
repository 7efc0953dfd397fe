# The node editing tests run once more against the pooled runtime, where
# node and element blocks come back through the free lists.
qz_pooled_test(runtime_btree_edit_test)
qz_pooled_test(runtime_btree_edit_random_test)
qz_pooled_test(runtime_btree_edit_fault_test)
