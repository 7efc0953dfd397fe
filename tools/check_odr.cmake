# The test odr_layers: no two classes of the libraries share a qualified name
# with different definitions (see check_odr.py).  It reads the static and
# object libraries of the layers' folders, the entry and the shared test
# support, so it runs after the build, in a few seconds, and fails naming the
# class and the libraries that define it twice.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT Python3_Interpreter_FOUND)
  return()
endif()
set(qz_odr_inputs "")
set(qz_odr_dirs ${QZ_LAYERS} tests/support tests/gui_base/harness)
foreach(dir ${qz_odr_dirs})
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    continue()
  endif()
  get_property(qz_odr_targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${qz_odr_targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND qz_odr_inputs "$<TARGET_FILE:${target}>")
    elseif(type STREQUAL "OBJECT_LIBRARY")
      list(APPEND qz_odr_inputs "$<TARGET_OBJECTS:${target}>")
    endif()
  endforeach()
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/odr_inputs.txt CONTENT "$<JOIN:${qz_odr_inputs},\n>\n")
add_test(NAME odr_layers
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_odr.py @${CMAKE_BINARY_DIR}/odr_inputs.txt)
set_tests_properties(odr_layers PROPERTIES LABELS layers)
