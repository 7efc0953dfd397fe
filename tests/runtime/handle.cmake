# Handles and the root classes run once more against the pooled runtime,
# where runtime objects come back through the free lists.
qz_pooled_test(runtime_handle_test)
