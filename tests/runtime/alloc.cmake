# The allocator's own tests run once more, as a whole, against the pooled
# runtime (`make test-pool`).
qz_pooled_test(runtime_alloc_test)
