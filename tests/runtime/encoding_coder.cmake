# The coders, wrappers and enumeration type information also run against the
# pooled allocator (their shared objects are released at exit into it).
qz_pooled_test(runtime_encoding_coder_test)
qz_pooled_test(runtime_wrapper_typeinfo_test)
