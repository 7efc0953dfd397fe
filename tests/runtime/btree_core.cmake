# The node core tests run once more against the pooled runtime, where node
# and element blocks come back through the free lists.
qz_pooled_test(runtime_btree_core_test)
qz_pooled_test(runtime_btree_core_elements_test)
