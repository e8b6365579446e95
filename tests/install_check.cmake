# Installs the build into PREFIX and checks that every installed file is there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
include(GNUInstallDirs)
foreach(file ${CMAKE_INSTALL_BINDIR}/kestrow ${CMAKE_INSTALL_BINDIR}/kestrow16
             ${CMAKE_INSTALL_MANDIR}/man1/kestrow.1 ${CMAKE_INSTALL_MANDIR}/man1/kestrow16.1)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "missing after install: ${file}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrow" RESULT_VARIABLE status
                OUTPUT_VARIABLE usage)
if(NOT usage MATCHES "^Kestrow v2.04Beta \n" OR NOT status EQUAL 255)
  message(FATAL_ERROR "the installed kestrow does not run: ${status} ${usage}")
endif()
