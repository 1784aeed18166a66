# System libraries, all from Debian packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(pb_pkg alias)
  pkg_check_modules(PB_${alias} REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(pb::${alias} ALIAS PkgConfig::PB_${alias})
endfunction()

pb_pkg(sdl2 sdl2)
# Xlib directly: the display watches its X11 window through the error handlers.
pb_pkg(x11 x11)
pb_pkg(epoxy epoxy)
pb_pkg(egl egl)
pb_pkg(glesv2 glesv2)
pb_pkg(freetype freetype2)
pb_pkg(harfbuzz harfbuzz)
pb_pkg(png libpng)
pb_pkg(jpeg libjpeg)
pb_pkg(webp libwebp libwebpdemux libwebpmux)
pb_pkg(zip libzip)
pb_pkg(zlib zlib)
pb_pkg(openal openal)
pb_pkg(sndfile sndfile)
pb_pkg(mpg123 libmpg123)
pb_pkg(opusfile opusfile)
pb_pkg(avformat libavformat)
pb_pkg(avcodec libavcodec)
pb_pkg(avutil libavutil)
pb_pkg(swscale libswscale)
pb_pkg(swresample libswresample)
pb_pkg(curl libcurl)
# Certificate checks of the app services (libcurl already brings it in).
pb_pkg(openssl openssl)
pb_pkg(lzf liblzf)

# glm: header-only, no pkg-config file.
find_path(PB_GLM_INCLUDE glm/glm.hpp REQUIRED)
add_library(pb_glm INTERFACE)
target_include_directories(pb_glm SYSTEM INTERFACE ${PB_GLM_INCLUDE})
target_compile_definitions(pb_glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
add_library(pb::glm ALIAS pb_glm)


if(PB_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PB_BENCH)
  find_package(benchmark REQUIRED)
  # The peers of the format benchmarks.
  pb_pkg(msgpackc msgpack)
  pb_pkg(cbor libcbor)
endif()
find_package(nlohmann_json 3 REQUIRED)
# Debian's cpp-httplib is a compiled library (with TLS support), not header-only.
pb_pkg(httplib cpp-httplib openssl)
