# The allocator's own tests once more as a whole program, labelled "pooled":
# `make test-pool` runs them against the pooled runtime (no pass-through).
if(NOT QZ_ALLOC_PASSTHROUGH)
  add_test(NAME runtime_alloc_test_pooled COMMAND runtime_alloc_test)
  set_tests_properties(runtime_alloc_test_pooled PROPERTIES LABELS pooled ENVIRONMENT "LANG=C.UTF-8")
endif()
