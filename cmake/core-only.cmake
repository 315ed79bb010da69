# The build without Qt: the core library, the two tool adapters and the core's tests. It
# is what a cross build for Windows tests under wine, where no Qt has been built yet.

if(WIN32)
  set(platform win32)
else()
  set(platform posix)
endif()

find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)

add_library(quillon_core STATIC
  text/codepage.cc text/codepage-${platform}.cc text/split.cc
  bytes/byte_notation.cc bytes/large_buffer-${platform}.cc
  codeview/scheme.cc codeview/scheme_block.cc codeview/gbk_text.cc
  codeview/gbk_text-${platform}.cc
  tools/assembler_error.cc tools/console_runner-${platform}.cc tools/file_ops-${platform}.cc
  tools/listing.cc tools/listing_collector.cc
  app/program_folder-${platform}.cc app/shut_down.cc app/temp_path.cc
  app/tick_count-${platform}.cc)
target_include_directories(quillon_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quillon_core PUBLIC ZLIB::ZLIB)

if(WIN32)
  target_sources(quillon_core PRIVATE tools/windows_text-win32.cc)
  # Paths and texts cross the system boundary as UTF-16 through the W functions.
  target_compile_definitions(quillon_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  # Static runtime pieces: the programs run from any folder without the mingw DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)

  add_library(quillon_adapter STATIC tools/adapter-win32.cc tools/windows_text-win32.cc)
  target_include_directories(quillon_adapter PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(quillon_adapter PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  add_executable(eax_asm tools/eax_asm-win32.cc)
  add_executable(ecx_asm tools/ecx_asm-win32.cc)
  target_link_libraries(eax_asm PRIVATE quillon_adapter)
  target_link_libraries(ecx_asm PRIVATE quillon_adapter)
  add_executable(runner_test_helper tools/runner_test_helper-win32.cc)
  target_link_libraries(runner_test_helper PRIVATE quillon_core)

  add_library(testsupport STATIC
    testsupport/scoped_env-win32.cc testsupport/scoped_temp_dir-win32.cc
    testsupport/unusual_temp-win32.cc)
else()
  add_executable(eax_asm tools/eax_asm.cc)
  add_executable(ecx_asm tools/ecx_asm.cc)
  add_executable(runner_test_helper tools/runner_test_helper.cc)
  target_include_directories(eax_asm PRIVATE ${CMAKE_SOURCE_DIR})
  add_library(testsupport STATIC
    testsupport/file_permissions-posix.cc testsupport/scoped_env.cc
    testsupport/scoped_mount-posix.cc testsupport/scoped_temp_dir.cc)
endif()
target_link_libraries(testsupport PUBLIC quillon_core)

# Under wine each start of a program costs about a second, so each test program is one
# CTest entry rather than one per test case.
function(quillon_add_core_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE quillon_core testsupport GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

quillon_add_core_test(text_test text/codepage_test.cc text/split_test.cc)
quillon_add_core_test(bytes_test bytes/byte_notation_test.cc)
quillon_add_core_test(listing_test
  tools/assembler_error_test.cc tools/listing_collector_test.cc tools/listing_test.cc)
if(WIN32)
  target_sources(text_test PRIVATE text/codepage_test-win32.cc)
  quillon_add_core_test(codeview_test
    codeview/scheme_test.cc codeview/asm_keywords_test.cc codeview/gbk_text_test-win32.cc)
  quillon_add_core_test(platform_test
    tools/console_runner_test-win32.cc tools/file_ops_test-win32.cc
    app/temp_path_test-win32.cc tools/adapters_test-win32.cc)
  add_dependencies(platform_test runner_test_helper eax_asm ecx_asm)
else()
  quillon_add_core_test(codeview_test
    codeview/scheme_test.cc codeview/scheme_block_test.cc codeview/asm_keywords_test.cc)
  quillon_add_core_test(platform_test
    tools/console_runner_test.cc tools/file_ops_test.cc app/temp_path_test.cc)
  add_dependencies(platform_test runner_test_helper eax_asm ecx_asm)
endif()

# nasm.exe and ndisasm.exe beside the adapters, as in the zip.
if(WIN32 AND QUILLON_NASM_DIR)
  foreach(tool nasm.exe ndisasm.exe)
    configure_file(${QUILLON_NASM_DIR}/${tool} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${tool} COPYONLY)
  endforeach()
endif()
