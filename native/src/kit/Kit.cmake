# The desktop host: our web-view kit over GTK 3 / WebKitGTK 4.1, the start-up code, and the web
# build packed into the executable. Included by native/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PRAVEN_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0)
pkg_check_modules(PRAVEN_BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)

set(PRAVEN_WEB_DIST "${CMAKE_SOURCE_DIR}/../web/dist" CACHE PATH "The web build that the host packages")
get_filename_component(PRAVEN_WEB_DIST "${PRAVEN_WEB_DIST}" ABSOLUTE)

# Build-time tool: web folder -> Brotli blobs + perfect-hash table source.
add_executable(pack_web ${CMAKE_CURRENT_SOURCE_DIR}/tools/pack_web.cpp)
target_include_directories(pack_web PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(pack_web PRIVATE PkgConfig::PRAVEN_BROTLI)

# praven_packed_files(<out-var> <folder> <symbol>): the generated source of one folder's table.
# It is regenerated whenever a file of the folder changes, appears or goes away.
function(praven_packed_files out_var folder symbol)
  if(NOT EXISTS "${folder}/index.html")
    message(FATAL_ERROR "no web build at ${folder} (index.html missing); build web/ first or set PRAVEN_WEB_DIST")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/packed/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/packed"
    COMMAND pack_web "${folder}" "${out}" ${symbol}
    DEPENDS pack_web ${files}
    COMMENT "Packing ${folder}"
    VERBATIM)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

file(GLOB PRAVEN_KIT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/kit/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/app/*.cpp)
list(REMOVE_ITEM PRAVEN_KIT_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/app/main.cpp)
add_library(praven_kit STATIC ${PRAVEN_KIT_SOURCES})
target_link_libraries(praven_kit PUBLIC praven_core PkgConfig::PRAVEN_GTK PkgConfig::PRAVEN_BROTLI)
target_compile_options(praven_kit PRIVATE -Wall -Wextra)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/kit/icon.cpp PROPERTIES
  COMPILE_DEFINITIONS "PRAVEN_ICON_FILE=\"${CMAKE_CURRENT_SOURCE_DIR}/src/app/icons/praven.png\""
  OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/app/icons/praven.png")

# The web process side of the command channel's byte road (see src/webext/page_bytes.cpp). WebKit
# loads every module of its folder, so the folder holds this one only; the host finds it beside its
# executable (build tree) or under lib/praven (installed).
pkg_check_modules(PRAVEN_WEBEXT REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
add_library(praven_page_bytes MODULE ${CMAKE_CURRENT_SOURCE_DIR}/src/webext/page_bytes.cpp)
target_link_libraries(praven_page_bytes PRIVATE PkgConfig::PRAVEN_WEBEXT)
target_compile_options(praven_page_bytes PRIVATE -Wall -Wextra)
set_target_properties(praven_page_bytes PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/webext")
install(TARGETS praven_page_bytes LIBRARY DESTINATION lib/praven/webext)

praven_packed_files(PRAVEN_WEB_TABLE "${PRAVEN_WEB_DIST}" praven_web_files)
add_executable(praven ${CMAKE_CURRENT_SOURCE_DIR}/src/app/main.cpp ${PRAVEN_WEB_TABLE})
target_link_libraries(praven PRIVATE praven_kit)
add_dependencies(praven_kit praven_page_bytes)
set_target_properties(praven PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

install(TARGETS praven RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/src/app/com.praven.ai.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/src/app/icons/praven.png
  DESTINATION share/icons/hicolor/256x256/apps RENAME com.praven.ai.png)

# Host benchmarks (scripts/bench-host): start-up and command round trip against in-run baselines.
if(PRAVEN_BUILD_BENCH)
  add_executable(bench_host ${CMAKE_CURRENT_SOURCE_DIR}/bench/host_bench/bench_host.cpp ${PRAVEN_WEB_TABLE})
  target_link_libraries(bench_host PRIVATE praven_kit)
  set_target_properties(bench_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endif()
