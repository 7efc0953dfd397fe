# The public XMI models lie in the shared folder beside the checkout; the
# comparison says it skipped where they are absent.
if(TARGET umlimport_public_models_test)
  target_compile_definitions(umlimport_public_models_test PRIVATE
                             QZ_XMI_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/xmi-corpus")
endif()
