# The host tests link the kit, a table packed from a small fixture web folder, and the real table
# of the web build (checked entry by entry against the folder).
praven_packed_files(PRAVEN_FIXTURE_TABLE "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/fixture_web" praven_fixture_files)
target_sources(test_host PRIVATE ${PRAVEN_FIXTURE_TABLE} ${PRAVEN_WEB_TABLE})
target_link_libraries(test_host PRIVATE praven_kit)
target_compile_definitions(test_host PRIVATE
  PRAVEN_FIXTURE_WEB="${CMAKE_CURRENT_SOURCE_DIR}/tests/host/fixture_web"
  PRAVEN_WEB_DIST_DIR="${PRAVEN_WEB_DIST}")
