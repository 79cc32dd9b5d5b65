# What `cmake --install` puts where (GNUInstallDirs), in two components: "game" (orbit-hop, its
# desktop entry, icons, AppStream data and manual page) and "cloud" (orbit-hop-cloud, its systemd unit,
# its user and state folder for sysusers.d and tmpfiles.d, sample configuration and manual page).
# debian/ splits the same tree into the two Debian packages.
include(GNUInstallDirs)

set(ORBIT_APPSTREAM_ID org.orbithop.OrbitHop)
# Debian keeps games in /usr/games (debian/rules sets "games"); elsewhere the game sits with the programs.
set(ORBIT_INSTALL_GAMEDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the game's program goes, under the prefix")
# Empty: PREFIX/lib/systemd/system. Debian 12's systemd reads its packages' units from /lib/systemd/system.
set(ORBIT_SYSTEMD_UNIT_DIR "" CACHE PATH "Where the service's systemd unit goes (empty: under the prefix)")

install(TARGETS orbit-hop RUNTIME DESTINATION ${ORBIT_INSTALL_GAMEDIR} COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/data/man/orbit-hop.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/data/orbit-hop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
configure_file(${PROJECT_SOURCE_DIR}/data/${ORBIT_APPSTREAM_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/data/${ORBIT_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${ORBIT_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/orbit-hop.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/orbit-hop.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orbit-hop COMPONENT game)

if(TARGET orbit-hop-cloud)
  install(TARGETS orbit-hop-cloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cloud)
  install(FILES ${PROJECT_SOURCE_DIR}/data/packaging/cloud.toml DESTINATION ${CMAKE_INSTALL_DATADIR}/orbit-hop-cloud
          COMPONENT cloud)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/operating.md ${PROJECT_SOURCE_DIR}/docs/haproxy.cfg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orbit-hop-cloud COMPONENT cloud)
  install(FILES ${PROJECT_SOURCE_DIR}/data/man/orbit-hop-cloud.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
          COMPONENT cloud)
  # The user and the state folder, made by systemd-sysusers and systemd-tmpfiles (the package runs
  # them on install), so that the service also runs where systemd does not start it.
  install(FILES ${PROJECT_SOURCE_DIR}/data/packaging/sysusers.conf DESTINATION lib/sysusers.d
          RENAME orbit-hop-cloud.conf COMPONENT cloud)
  install(FILES ${PROJECT_SOURCE_DIR}/data/packaging/tmpfiles.conf DESTINATION lib/tmpfiles.d
          RENAME orbit-hop-cloud.conf COMPONENT cloud)
  # The unit names the installed program and configuration, so it is made at install time, when the
  # prefix is known (`cmake --install --prefix` may name another than the configured one).
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(CMAKE_INSTALL_FULL_BINDIR \"\${prefix}/${CMAKE_INSTALL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_DOCDIR \"\${prefix}/${CMAKE_INSTALL_DATADIR}/doc/orbit-hop-cloud\")
    if(prefix STREQUAL \"/usr\" OR prefix STREQUAL \"/\")
      set(CMAKE_INSTALL_FULL_SYSCONFDIR /etc)
    else()
      set(CMAKE_INSTALL_FULL_SYSCONFDIR \"\${prefix}/etc\")
    endif()
    configure_file(\"${PROJECT_SOURCE_DIR}/data/packaging/orbit-hop-cloud.service.in\"
                   \"${PROJECT_BINARY_DIR}/data/install/orbit-hop-cloud.service\" @ONLY)
    set(unit_dir \"${ORBIT_SYSTEMD_UNIT_DIR}\")
    if(NOT unit_dir)
      set(unit_dir \"\${prefix}/lib/systemd/system\")
    endif()
    file(INSTALL \"${PROJECT_BINARY_DIR}/data/install/orbit-hop-cloud.service\" DESTINATION \"\${unit_dir}\")
  " COMPONENT cloud)
endif()
