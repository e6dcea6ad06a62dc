# Program tests that drive the installed or started program as a user would.
# An install into a scratch prefix, run from there.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(TARGET qvplay AND DESKTOP_FILE_VALIDATE)
  add_test(NAME program_install_prefix
    COMMAND ${CMAKE_SOURCE_DIR}/tests/program/install_prefix.sh ${CMAKE_BINARY_DIR}
      ${CMAKE_SOURCE_DIR}/examples/ScaleMelody.QVPhrase)
  set_tests_properties(program_install_prefix PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
endif()

# scripts/run without a display, in the build it builds (build/ of the source tree).
find_program(XDOTOOL_FOR_RUN xdotool)
find_program(OPENBOX openbox)
if(TARGET quintavard AND XDOTOOL_FOR_RUN AND OPENBOX AND CMAKE_BINARY_DIR STREQUAL "${CMAKE_SOURCE_DIR}/build")
  add_test(NAME program_run_window_manager COMMAND ${CMAKE_SOURCE_DIR}/tests/program/run_wm.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(program_run_window_manager PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
endif()
