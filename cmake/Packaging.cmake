# The program's install rules, and the packages made from them with CPack: the Debian package
# (a build with FACETOR_DEB_LAYOUT, `cpack -G DEB`) and the Windows zip (a Windows build,
# `cpack -G ZIP`). The packages hold the component Runtime only; the library's header, static
# library and CMake files (component Development) go to `cmake --install` users alone.

set(facetor_maintainer "facetor developers <facetor@example.org>")
set(facetor_summary "convert the 3D faces of DXF drawings into X3D scenes")

if(WIN32)
  # The zip: the program, its default settings file beside it, the README, the licence and the
  # licence of the X3D runtime that the program puts into its HTML pages, as text files with
  # Windows line ends.
  install(TARGETS facetor RUNTIME DESTINATION . COMPONENT Runtime)
  install(FILES resources/facetor.cfg DESTINATION . COMPONENT Runtime)
  foreach(text README.md:README.txt LICENSE:LICENSE.txt third_party/x3dom/LICENSE:X3DOM-LICENSE.txt)
    string(REPLACE ":" ";" text "${text}")
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/package/${target} "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    install(FILES ${PROJECT_BINARY_DIR}/package/${target} DESTINATION . COMPONENT Runtime)
  endforeach()
else()
  # The manual page carries the version; the package's copy is compressed reproducibly.
  configure_file(resources/facetor.1 facetor.1 @ONLY)
  set(manual_page ${PROJECT_BINARY_DIR}/facetor.1)
  if(FACETOR_DEB_LAYOUT)
    find_program(GZIP_EXECUTABLE gzip REQUIRED)
    add_custom_command(OUTPUT facetor.1.gz
      COMMAND ${GZIP_EXECUTABLE} -9nkf facetor.1
      DEPENDS ${manual_page} VERBATIM)
    add_custom_target(facetor_manual_page ALL DEPENDS facetor.1.gz)
    set(manual_page ${PROJECT_BINARY_DIR}/facetor.1.gz)
  endif()

  if(FACETOR_DEB_LAYOUT)
    # Debian's layout: the program in its own folder, where /proc/self/exe finds it through the
    # link in bin; beside it a link to the settings file in etc, which the package marks as a
    # conffile, so that an upgrade keeps the user's edits. Nothing that the program writes
    # lands beside it: the link stands there even when the file it names is gone.
    set(program_dir lib/facetor)
    set(settings_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/facetor)
    install(TARGETS facetor RUNTIME DESTINATION ${program_dir} COMPONENT Runtime)
    set(module_dir ${program_dir})
    install(FILES packaging/debian/facetor.cfg DESTINATION ${settings_dir} COMPONENT Runtime)
    set(links ${PROJECT_BINARY_DIR}/package/links)
    file(MAKE_DIRECTORY ${links})
    file(RELATIVE_PATH program_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
         ${CMAKE_INSTALL_PREFIX}/${program_dir}/facetor)
    file(CREATE_LINK ${program_from_bin} ${links}/facetor SYMBOLIC)
    file(CREATE_LINK ${settings_dir}/facetor.cfg ${links}/facetor.cfg SYMBOLIC)
    install(FILES ${links}/facetor DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    install(FILES ${links}/facetor.cfg DESTINATION ${program_dir} COMPONENT Runtime)

    # The documentation Debian asks of every package.
    set(facetor_debian_doc ${PROJECT_BINARY_DIR}/package/doc)
    set(FACETOR_MAINTAINER "${facetor_maintainer}")
    configure_file(packaging/debian/changelog.in ${facetor_debian_doc}/changelog @ONLY)
    add_custom_command(OUTPUT ${facetor_debian_doc}/changelog.gz
      COMMAND ${GZIP_EXECUTABLE} -9nkf changelog
      WORKING_DIRECTORY ${facetor_debian_doc}
      DEPENDS ${facetor_debian_doc}/changelog VERBATIM)
    add_custom_target(facetor_changelog ALL DEPENDS ${facetor_debian_doc}/changelog.gz)
    install(FILES packaging/debian/copyright ${facetor_debian_doc}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/facetor COMPONENT Runtime)
  else()
    # Installed, the program finds its settings file beside it, as it was made on first run.
    install(TARGETS facetor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    install(FILES resources/facetor.cfg DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    set(module_dir lib/facetor)
  endif()
  if(FACETOR_GTK)
    # The dialogs module where the program looks for it: beside it in the Debian layout, in
    # the private library folder ../lib/facetor otherwise. A plug-in, not a library to link:
    # no SONAME, no execute bit.
    install(TARGETS facetor-gtk LIBRARY DESTINATION ${module_dir} COMPONENT Runtime
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  # The desktop entry lets file managers open DXF drawings with the program; it names the
  # program by its full path under the prefix the install is run with.
  set(desktop_entry ${PROJECT_BINARY_DIR}/install/facetor.desktop)
  install(CODE "
    set(FACETOR_INSTALLED_EXE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/facetor\")
    configure_file(\"${PROJECT_SOURCE_DIR}/resources/facetor.desktop.in\"
                   \"${desktop_entry}\" @ONLY)" COMPONENT Runtime)
  install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT Runtime)
  install(FILES resources/facetor.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)
  install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endif()

# --- CPack ----------------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME facetor)
set(CPACK_PACKAGE_VENDOR "facetor developers")
set(CPACK_PACKAGE_CONTACT "${facetor_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${facetor_summary}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Only the program's component: "build dir;project;component;subfolder".
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};facetor;Runtime;/")
# The configuration cpack reads again for each generator: it refuses a package whose layout
# would be wrong.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package/CPackProjectConfig.cmake)
if(FACETOR_DEB_LAYOUT)
  set(deb_layout 1)
else()
  set(deb_layout 0)
endif()
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"DEB\" AND ${deb_layout} EQUAL 0)
  message(FATAL_ERROR \"The Debian package needs a build configured with -DFACETOR_DEB_LAYOUT=ON \"
                      \"(cmake --preset deb).\")
endif()
")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME facetor-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME facetor-${PROJECT_VERSION}-win32)
  endif()
elseif(FACETOR_DEB_LAYOUT)
  set(CPACK_GENERATOR DEB)
  # The files are staged under DESTDIR, so that the absolute etc folder lands in the package.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${facetor_maintainer}")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Below the synopsis, which is the summary.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "facetor reads the 3D faces of DXF drawings and writes X3D 3.0 scenes: one
indexed face set of triangles per DXF color, each with its own material, a
scale box, viewpoints and a turntable animation.
.
As installed, it reads ASCII and binary DXF of every version from R12 to 2018:
3DFACE entities, polyface and polygon meshes and MESH entities, blocks placed
by inserts and arrays, nested to any depth, and layers with their colors;
faces on layers that are off or frozen are left out. Colors follow the
standard index palette, and the scene shows the drawing as drawn.
.
One run converts any number of drawings. On a desktop it speaks in dialogs and
file managers offer it for DXF drawings; in a terminal it uses the console.")
  # The dependencies come from dpkg-shlibdeps on the program and the dialogs module as built,
  # run when the package is made. CPack would run it itself, but would then also give the
  # package maintainer scripts that call ldconfig, for a module that is no library of the
  # system's.
  set(deb_binaries $<TARGET_FILE:facetor>)
  if(FACETOR_GTK)
    list(APPEND deb_binaries $<TARGET_FILE:facetor-gtk>)
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package/DebianDepends.cmake CONTENT "
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
set(work \"${PROJECT_BINARY_DIR}/package/shlibdeps\")
file(MAKE_DIRECTORY \"\${work}/debian\")
file(WRITE \"\${work}/debian/control\" \"\")
execute_process(COMMAND \${DPKG_SHLIBDEPS} -O ${deb_binaries} WORKING_DIRECTORY \"\${work}\"
  OUTPUT_VARIABLE depends ERROR_VARIABLE errors RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT depends MATCHES \"^shlibs:Depends=([^\\n]+)$\")
  message(FATAL_ERROR \"dpkg-shlibdeps gives no dependencies: \${errors}\")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"\${CMAKE_MATCH_1}\")
")
  file(APPEND ${CPACK_PROJECT_CONFIG_FILE} "
if(CPACK_GENERATOR STREQUAL \"DEB\")
  include(\"${PROJECT_BINARY_DIR}/package/DebianDepends.cmake\")
endif()
")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
