# Debian's hardening, as a Debian package build has it: the flags that
# dpkg-buildflags gives with every hardening feature on (fortified string and
# memory functions, the strong stack protector, format checks, read-only
# relocations bound at start-up), in every build and in the package.  Its
# -g and -O are left to the build type.  The sanitizer builds turn it off
# (CONTAPAROLE_HARDENING=OFF): they instrument those functions themselves.
option(CONTAPAROLE_HARDENING "Build with dpkg-buildflags' hardening flags" ON)
if(NOT CONTAPAROLE_HARDENING)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found (package dpkg-dev): built without Debian's hardening flags")
  return()
endif()

function(contaparole_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
            ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

contaparole_buildflags(CPPFLAGS cppflags)
contaparole_buildflags(CXXFLAGS cxxflags)
contaparole_buildflags(LDFLAGS ldflags)
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
message(STATUS "Hardening (dpkg-buildflags): ${cppflags} ${cxxflags} ${ldflags}")
