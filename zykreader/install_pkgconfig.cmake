# Writes zykreader.pc for this installation and installs it into <libdir>/pkgconfig.
# Runs inside cmake_install.cmake, where CMAKE_INSTALL_PREFIX is the prefix being installed to
# (with DESTDIR, as CPack uses it, still the final prefix). Expects ZYK_PC_TEMPLATE,
# ZYK_PC_OUTPUT, ZYK_LIBDIR, ZYK_INCLUDEDIR and ZYK_VERSION.
set(PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${ZYK_${kind}}")
    set(PC_${kind} "${ZYK_${kind}}")
    set(full_${kind} "${ZYK_${kind}}")
  else()
    set(PC_${kind} "\${prefix}/${ZYK_${kind}}")
    set(full_${kind} "${CMAKE_INSTALL_PREFIX}/${ZYK_${kind}}")
  endif()
endforeach()
configure_file("${ZYK_PC_TEMPLATE}" "${ZYK_PC_OUTPUT}" @ONLY)
file(INSTALL DESTINATION "${full_LIBDIR}/pkgconfig" TYPE FILE FILES "${ZYK_PC_OUTPUT}")
