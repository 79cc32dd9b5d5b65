# What `cmake --install` puts where (GNUInstallDirs), in two components: "game" (orbit-hop, its
# desktop entry, icons and AppStream data) and "cloud" (orbit-hop-cloud, its systemd unit and sample
# configuration). The Debian packages of cmake/Packaging.cmake are these two components.
include(GNUInstallDirs)

set(ORBIT_APPSTREAM_ID org.orbithop.OrbitHop)

install(TARGETS orbit-hop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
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
  # The unit names the installed program and configuration, so it is made at install time, when the
  # prefix is known (cpack installs with its own prefix, /usr).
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
    file(INSTALL \"${PROJECT_BINARY_DIR}/data/install/orbit-hop-cloud.service\"
         DESTINATION \"\${prefix}/lib/systemd/system\")
  " COMPONENT cloud)
endif()
