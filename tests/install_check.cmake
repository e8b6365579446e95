cmake_minimum_required(VERSION 3.20)
# Checks that the programs stand directly in BUILD_DIR, installs the build into PREFIX and
# checks that every installed file is there and the installed kestrow runs. PROGRAMS names
# the programs, SUFFIX ends their file names (.exe on Windows) and EMULATOR, when set, runs
# them on this machine (Wine for a Windows build).
include(GNUInstallDirs)
foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS "${BUILD_DIR}/${program}${SUFFIX}")
    message(FATAL_ERROR "not in the build directory: ${program}${SUFFIX}")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(files ${CMAKE_INSTALL_MANDIR}/man1/kestrow.1 ${CMAKE_INSTALL_MANDIR}/man1/kestrow16.1)
foreach(program IN LISTS PROGRAMS)
  list(APPEND files ${CMAKE_INSTALL_BINDIR}/${program}${SUFFIX})
endforeach()
foreach(file IN LISTS files)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "missing after install: ${file}")
  endif()
endforeach()

if("kestrow" IN_LIST PROGRAMS)
  execute_process(COMMAND ${EMULATOR} "${PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrow${SUFFIX}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE usage)
  if(NOT usage MATCHES "^Kestrow v2.04Beta \n" OR NOT status EQUAL 255)
    message(FATAL_ERROR "the installed kestrow does not run: ${status} ${usage}")
  endif()
endif()
