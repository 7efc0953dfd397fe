# The regular-expression engine on any pattern (and subject).
qz_add_fuzz(regex LIBS qz_regex)
