# The browser build (emscripten): the third-party libraries come from the cache folder that
# scripts/web-deps fills (SDL2 and Bullet built from Debian's source packages, links to the
# header-only libraries), under the target names the native build gets from pkg-config and CMake
# packages, so the rest of the build reads the same for both.
set(UPSHOT_WEB_SYSROOT "" CACHE PATH "The folder scripts/web-deps prints (libraries for the web)")
if(NOT UPSHOT_WEB_SYSROOT OR NOT EXISTS "${UPSHOT_WEB_SYSROOT}/.complete")
  message(FATAL_ERROR "UPSHOT_WEB_SYSROOT must name the folder scripts/web-deps built "
                      "(run `make web`, which builds it)")
endif()

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${UPSHOT_WEB_SYSROOT}/include/bullet"
  INTERFACE_LINK_LIBRARIES "${UPSHOT_WEB_SYSROOT}/lib/libBullet.a")
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${UPSHOT_WEB_SYSROOT}/include/SDL2"
  INTERFACE_LINK_LIBRARIES "${UPSHOT_WEB_SYSROOT}/lib/libSDL2.a")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${UPSHOT_WEB_SYSROOT}/include")
set(UPSHOT_STB_INCLUDE_DIRS "${UPSHOT_WEB_SYSROOT}/include/stb")

# Exceptions carry the game's errors to the engine's log; without them a throw would abort the
# page. WebAssembly's own exceptions, not emscripten's JavaScript ones: those route every call
# that may throw through a JavaScript trampoline, which costs each frame time and the page 16 %
# of its wasm. The routines' final awaiter hands control on by a tail call.
add_compile_options(-fwasm-exceptions -mtail-call)
# Its libc++ has the coroutine library only under std::experimental (platform/CoroutineSupport.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -mtail-call)

# The page is built for size: a phone downloads every byte of it. No debug information (the
# Release configuration `make web` uses has none), and -Os for the game's code and the link:
# measured against -Oz, 1 % more brotli bytes for a frame's work closer to -O2's.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
# At -Os the vector and matrix operators of the math library stayed calls (a sampled profile of
# the page's frames showed them by name); inlined, a frame does its arithmetic in place.
add_compile_definitions(GLM_FORCE_INLINE)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Os")

set(UPSHOT_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(UPSHOT_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# The page: index.html (from web/shell.html), index.js, index.wasm and index.data (the designer
# data with its fonts cut to the glyphs the game shows, preloaded into /assets), with the
# manifest, icons and service worker beside them, and a brotli and a gzip copy of each file.
function(upshot_add_web_page target)
  set(web ${CMAKE_CURRENT_SOURCE_DIR}/web)
  find_program(UPSHOT_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  find_program(PYFTSUBSET pyftsubset REQUIRED)
  set(page_assets ${CMAKE_CURRENT_BINARY_DIR}/page-assets)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
  file(GLOB_RECURSE source_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.h)
  add_custom_command(OUTPUT ${page_assets}.stamp
    COMMAND ${UPSHOT_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/page-assets
            ${CMAKE_CURRENT_SOURCE_DIR}/assets ${CMAKE_CURRENT_SOURCE_DIR}/src ${page_assets}
    COMMAND ${CMAKE_COMMAND} -E touch ${page_assets}.stamp
    DEPENDS ${asset_files} ${source_files} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/page-assets
    COMMENT "The page's designer data, its fonts cut to the glyphs the game shows")
  add_custom_target(${target}_page_assets DEPENDS ${page_assets}.stamp)
  add_dependencies(${target} ${target}_page_assets)
  # CMake would mangle the `$` of these library names on the command line.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/web-link.rsp
       "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$dynCall']\n")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html")
  target_link_options(${target} PRIVATE
    "@${CMAKE_CURRENT_BINARY_DIR}/web-link.rsp"
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sMINIFY_HTML=0
    # WebGL 2 has all the renderer uses: no extension is switched on one by one as the context
    # starts (each a round trip to the browser's GPU process before the first frame).
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sGL_SUPPORT_SIMPLE_ENABLE_EXTENSIONS=0
    # On a slow link the page makes the WebGL context itself while the files download
    # (Module.preinitializedWebGLContext in web/shell.html); the window takes it over.
    -sGL_PREINITIALIZED_CONTEXT=1
    -sEXPORTED_FUNCTIONS=_main,_upshot_web_start,_upshot_web_dump,_upshot_web_cell_to_page,_upshot_web_button_to_page,_upshot_web_folder_loaded,_upshot_web_check_stored_entry,_upshot_web_saves_refused,_upshot_web_write_back_failed,_upshot_web_watch,_upshot_web_open_link,_upshot_web_watch_state,_upshot_web_frame_split
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString,stringToUTF8,lengthBytesUTF8
    -lidbfs.js --js-library ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/sdl/BrowserPage.js
    "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/sdl/BrowserSaves.js"
    --shell-file ${web}/shell.html
    -sENVIRONMENT=web
    --preload-file ${page_assets}@/assets)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/shell.html
               ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/sdl/BrowserPage.js
               ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/sdl/BrowserSaves.js ${page_assets}.stamp)
  # The game's one icon (data/), as the page's scalable icon and the PNGs a home screen wants.
  set(icon ${CMAKE_CURRENT_SOURCE_DIR}/data/${UPSHOT_APP_ID}.svg)
  file(GLOB web_files CONFIGURE_DEPENDS ${web}/*.js ${web}/*.webmanifest)
  # They are copied and compressed after the link: an edit of one links the page again, so the
  # build never serves an old copy of the page's scripts.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_files})
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${web_files} $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} $<TARGET_FILE_DIR:${target}>/icon.svg
    COMMAND ${RSVG_CONVERT} -w 192 -h 192 ${icon} -o $<TARGET_FILE_DIR:${target}>/icon-192.png
    COMMAND ${RSVG_CONVERT} -w 512 -h 512 ${icon} -o $<TARGET_FILE_DIR:${target}>/icon-512.png
    COMMAND ${UPSHOT_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/page-compress
            $<TARGET_FILE_DIR:${target}>
    COMMENT "The page's manifest, icons and service worker; its files precompressed")
endfunction()
