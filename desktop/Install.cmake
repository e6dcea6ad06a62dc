# Installing as a Linux desktop program:
#   cmake --install build --prefix P
# puts quintavard and qvplay in P/bin, the tone lists in P/share/quintavard/Tones and the styles in
# P/share/quintavard/Styles (found there when no such folder is beside the program), the desktop entry, the phrase files' MIME types and
# the icon, which qvicon draws from the splash picture at build time.
include(GNUInstallDirs)

foreach(program quintavard qvplay)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The tone lists' place relative to bin is what the programs look for.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Tones/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quintavard/Tones)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Styles/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quintavard/Styles)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/quintavard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/quintavard-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME quintavard.xml)

if(TARGET qvui)
  add_executable(qvicon ${CMAKE_SOURCE_DIR}/ui/tools/qvicon.cpp)
  target_link_libraries(qvicon PRIVATE qvui)
  set(QV_ICON_SIZES 48 128 256)
  set(icon_args)
  set(icon_files)
  foreach(size ${QV_ICON_SIZES})
    list(APPEND icon_args ${size}:${CMAKE_BINARY_DIR}/icons/quintavard-${size}.png)
    list(APPEND icon_files ${CMAKE_BINARY_DIR}/icons/quintavard-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:qvicon> ${icon_args}
    DEPENDS qvicon
    COMMENT "Drawing the icon from the splash picture")
  add_custom_target(quintavard_icon ALL DEPENDS ${icon_files})
  foreach(size ${QV_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/quintavard-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quintavard.png)
  endforeach()
endif()
