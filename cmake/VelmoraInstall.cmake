# The programs `cmake --install` puts into bin/. Tests, benchmarks and fuzzers are not installed.
# Included from the top CMakeLists.txt after every folder, so the targets exist. The library, the
# udev rule, the desktop entry and the icon are installed by zykreader/ and resources/.

set(velmora_programs velmoractl velmora-vprinter velmora-rasterize velmora-zykwrite
  velmora-testchart)
# The window program exists only when Qt is found.
if(TARGET velmoratool)
  list(PREPEND velmora_programs velmoratool)
endif()

# Installed programs find libzykreader beside them (<prefix>/bin/../<libdir>), wherever the
# prefix is: under /usr from the .deb, under /usr/local or any --prefix from cmake --install.
file(RELATIVE_PATH velmora_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(${velmora_programs} PROPERTIES
  INSTALL_RPATH "$ORIGIN/${velmora_bin_to_lib}")

install(TARGETS ${velmora_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
