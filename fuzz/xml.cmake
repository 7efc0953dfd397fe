# The XML parser over any bytes, with a dictionary of the markup keywords.
add_executable(xml_fuzz xml_fuzz.cpp)
target_link_libraries(xml_fuzz PRIVATE qz_xml)
target_include_directories(xml_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/xml)
target_link_options(xml_fuzz PRIVATE -fsanitize=fuzzer)
set(QZ_XML_FUZZ_WORK ${CMAKE_CURRENT_BINARY_DIR}/xml_corpus)
add_test(NAME xml_fuzz
  COMMAND sh -c "rm -rf '${QZ_XML_FUZZ_WORK}' && cp -r '${CMAKE_CURRENT_SOURCE_DIR}/corpus/xml' '${QZ_XML_FUZZ_WORK}' && \
exec '$<TARGET_FILE:xml_fuzz>' -max_total_time=${QZ_FUZZ_SECONDS} -rss_limit_mb=2048 -max_len=4096 -timeout=10 \
-dict='${CMAKE_CURRENT_SOURCE_DIR}/xml.dict' -print_final_stats=1 '${QZ_XML_FUZZ_WORK}'")
set_tests_properties(xml_fuzz PROPERTIES LABELS fuzz ENVIRONMENT "LANG=C.UTF-8" TIMEOUT 600)
