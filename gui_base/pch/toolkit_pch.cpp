// Compiled only to produce the precompiled toolkit headers that the GUI
// layers reuse (see gui_base/CMakeLists.txt).
