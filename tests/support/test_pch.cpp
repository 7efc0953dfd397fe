// Compiled only to produce the precompiled headers that the test programs
// of the layers below the GUI reuse (see tests/CMakeLists.txt).
