# The project-storage test compares with committed project files.
if(TARGET model_project_store_test)
  target_compile_definitions(model_project_store_test PRIVATE
    QZ_MODEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/model/data")
endif()
