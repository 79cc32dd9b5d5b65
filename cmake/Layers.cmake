# The layers of the code, in one table. Every folder of ours that holds code belongs to one layer; each
# layer is one library, orbit_<layer>, made of the .cpp files of its folders. The desktop build
# (CMakeLists.txt), the browser build (web/CMakeLists.txt) and the layer check (cmake/LayerCheck.cmake)
# all read this table, so adding a folder is one line here.
#
#   folder=layer
set(ORBIT_FOLDERS
  platform/core=core            # what the service shares with the game: log, digest, configuration, JSON, UTF-8
  platform=engine               # scene, routines, physics, input, drawing model, HTTP, events
  platform/ads=engine           # the rewarded-video stand-in
  platform/storage=engine       # the preference store and the device id
  platform/headless=headless    # backend: no window, no sound
  platform/sdl=sdl              # backend: window, drawing, sound, screenshots
  platform/web=web              # backend: the browser's stand-ins for what it lacks
  tasks=net                     # the task queue and the HTTP proxy
  cloud=net                     # signed requests and the wire records they build
  game=game                     # the run, the course, the menus
  playfield=game                # ball, planets, diamonds, spawners, camera, colour effects
  online=game                   # account, uploads, leaderboard
  ads=game                      # the rewarded-ad manager
  app=app                       # the session, the command line, main()
  app/scene=app                 # panels, widgets, effects, sounds
  app/tools=app                 # the built-in player and the script player
  service=service               # orbit-hop-cloud's main()
  service/http=service          # transport: server, sessions, limits, TLS, routes
  service/api=service           # the data API's domain
  service/store=service         # SQLite, PostgreSQL, records
  service/setup=service         # configuration, certificates, developer set-up
  service/admin=service         # the operator's commands
)

# What each layer may include, and so links when it is built. The backends are the layers a build
# picks: the desktop builds headless and, when SDL2 is found, sdl; the browser adds web, which nothing
# includes.
set(ORBIT_USES_core)
set(ORBIT_USES_engine core)
set(ORBIT_USES_headless core engine)
set(ORBIT_USES_sdl core engine)
set(ORBIT_USES_web core engine sdl)
set(ORBIT_USES_net core engine)
set(ORBIT_USES_game core engine net)
set(ORBIT_USES_app core engine headless sdl net game)
set(ORBIT_USES_service core)

# Folders that no include cycle may pass through (each subfolder counts as a folder of its own).
set(ORBIT_ACYCLIC_ROOTS platform tasks cloud service)

# The one choice between desktop and browser: these sources use libraries a browser lacks (OpenSSL,
# libcurl, fontconfig, SDL2_image); a browser build leaves them out of their layers, and the web layer
# implements the same headers (WebDigest, HttpFetch, WebFontFinder, WebPng).
set(ORBIT_DESKTOP_ONLY
  platform/core/Digest.cpp
  platform/Http.cpp
  platform/sdl/FontFinder.cpp
  platform/sdl/Screenshot.cpp
  platform/sdl/PngImage.cpp)

# main() of each program (the game, its replay verifier, the service): in a layer's folder, not in
# its library.
set(ORBIT_PROGRAM_SOURCES app/main.cpp app/verify.cpp service/main.cpp)

# The folders of a layer, or of every layer when LAYER is empty.
function(orbit_layer_folders layer out)
  set(folders)
  foreach(entry ${ORBIT_FOLDERS})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 of)
    if(layer STREQUAL "" OR of STREQUAL layer)
      list(APPEND folders "${folder}")
    endif()
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The layer of a folder, empty when the table does not name it.
function(orbit_folder_layer folder out)
  set(layer "")
  foreach(entry ${ORBIT_FOLDERS})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 named)
    if(named STREQUAL folder)
      list(GET pair 1 layer)
    endif()
  endforeach()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# orbit_add_layers(HOST LAYER...): the library of each LAYER (HOST is desktop or web), each linking the
# layers it uses among those built. The caller adds the outside libraries.
function(orbit_add_layers host)
  set(built ${ARGN})
  foreach(layer ${built})
    orbit_layer_folders(${layer} folders)
    set(sources)
    foreach(folder ${folders})
      file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
      list(APPEND sources ${found})
    endforeach()
    set(left_out ${ORBIT_PROGRAM_SOURCES})
    if(host STREQUAL "web")
      list(APPEND left_out ${ORBIT_DESKTOP_ONLY})
    endif()
    foreach(file ${left_out})
      list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${file})
    endforeach()
    add_library(orbit_${layer} STATIC ${sources})
    orbit_target(orbit_${layer})
    foreach(used ${ORBIT_USES_${layer}})
      if(used IN_LIST built)
        target_link_libraries(orbit_${layer} PUBLIC orbit_${used})
      endif()
    endforeach()
  endforeach()
endfunction()
