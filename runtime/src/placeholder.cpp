namespace qz_detail { int runtimePlaceholder() { return 0; } }
