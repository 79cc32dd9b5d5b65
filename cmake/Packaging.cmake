# Debian packages through CPack: `cpack -G DEB` in a Release build makes orbit-hop (the game) and
# orbit-hop-cloud (the service, its unit, and a system user made on install), each with the library
# dependencies dpkg-shlibdeps finds in its programs.
set(CPACK_PACKAGE_NAME orbit-hop)
set(CPACK_PACKAGE_VENDOR "The Orbit Hop developers")
set(CPACK_PACKAGE_CONTACT "The Orbit Hop developers <orbit-hop@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET orbit-hop-cloud)
  list(APPEND CPACK_COMPONENTS_ALL cloud)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Each package's description: its first line is the summary. (No CPACK_PACKAGE_DESCRIPTION_SUMMARY,
# which CPack would put above both.)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME orbit-hop)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The font is found through fontconfig at run time, so no library dependency names it.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-wqy-microhei, fontconfig")
set(CPACK_DEBIAN_GAME_DESCRIPTION "One-touch arcade game: hop from planet to planet
Your ball circles a planet; a tap releases it and gravity pulls it down until it touches another.
The climb never ends; a cloud account keeps your best and a leaderboard of every install.")

set(CPACK_DEBIAN_CLOUD_PACKAGE_NAME orbit-hop-cloud)
set(CPACK_DEBIAN_CLOUD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_CLOUD_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_CLOUD_DESCRIPTION "Orbit Hop's cloud data service
orbit-hop-cloud keeps the players' accounts, best heights and diamonds and serves the leaderboard
over HTTPS, with SQLite or PostgreSQL as its store. Runs under systemd as its own user.")
set(ORBIT_DEB_SCRIPTS ${PROJECT_SOURCE_DIR}/data/packaging)
set(CPACK_DEBIAN_CLOUD_PACKAGE_CONTROL_EXTRA ${ORBIT_DEB_SCRIPTS}/postinst ${ORBIT_DEB_SCRIPTS}/prerm ${ORBIT_DEB_SCRIPTS}/postrm)
set(CPACK_DEBIAN_CLOUD_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
