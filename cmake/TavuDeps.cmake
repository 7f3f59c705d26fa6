# The Debian 12 packages Tavu links against (installed by tools/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK2 REQUIRED IMPORTED_TARGET gtk+-2.0 gthread-2.0)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(AGG REQUIRED IMPORTED_TARGET libagg)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
# The sound libraries under PortAudio (its development package brings their
# headers): only to keep their probing messages off standard error.
pkg_check_modules(ALSA QUIET IMPORTED_TARGET alsa)
pkg_check_modules(JACK QUIET IMPORTED_TARGET jack)

# AGG ships only a static, position-independent archive.
find_library(AGG_PIC_LIBRARY NAMES agg_pic agg REQUIRED)
add_library(tavu_agg INTERFACE)
target_include_directories(tavu_agg SYSTEM INTERFACE ${AGG_INCLUDE_DIRS})
target_link_libraries(tavu_agg INTERFACE ${AGG_PIC_LIBRARY})

# tolua++ 5.1 has no pkg-config file.
find_program(TOLUAPP_EXECUTABLE NAMES tolua++5.1 tolua++)
find_path(TOLUAPP_INCLUDE_DIR NAMES tolua++.h)
find_library(TOLUAPP_LIBRARY NAMES tolua++5.1 tolua++)
