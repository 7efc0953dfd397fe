# The concatenation tests run once more against the pooled runtime, where the
# blocks of copied nodes come back through the free lists.
qz_pooled_test(runtime_btree_concat_test)
qz_pooled_test(runtime_btree_concat_range_test)
qz_pooled_test(runtime_btree_concat_random_test)
