# The table tests read the written action rows; the drift test reruns the
# table generator.
target_compile_definitions(xml_tables_figures_test PRIVATE
  QZ_XML_TABLES_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/xml/data/tables_action_rows.txt")
find_program(QZ_PYTHON3 python3)
target_compile_definitions(xml_tables_drift_test PRIVATE
  QZ_PYTHON3="${QZ_PYTHON3}"
  QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
