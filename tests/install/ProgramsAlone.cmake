# SPDX-License-Identifier: MIT
# A packager's build of the two programs alone: cmake -DBUILD_TESTING=OFF in a fresh folder must
# look for nothing that only the tests and the benchmarks need. Run as cmake -DSOURCE_DIR=...
# -DBINARY_DIR=... -P ProgramsAlone.cmake.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${BINARY_DIR})
# A package that is looked for as required, although disabled, stops the configure.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja
                        -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The configure without the tests failed (status ${status}):\n${out}")
endif()
# pkg-config leaves every library it found in the cache.
file(STRINGS ${BINARY_DIR}/CMakeCache.txt found REGEX "^pkgcfg_lib_")
foreach(line IN LISTS found)
    if(line MATCHES "pulse|X11|Xtst")
        message(FATAL_ERROR "The configure without the tests looked for ${line}")
    endif()
endforeach()
foreach(target quavon quavon-render)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target help
                    OUTPUT_VARIABLE targets)
    if(NOT targets MATCHES "(^|\n)${target}: ")
        message(FATAL_ERROR "The configure without the tests has no target ${target}.")
    endif()
endforeach()
file(REMOVE_RECURSE ${BINARY_DIR})
