# One check of the installed tree, run as cmake -DCHECK=... -P InstallChecks.cmake with ROOT (the
# DESTDIR), PREFIX and APP_ID; the tree check also needs BUILD_DIR.

set(share ${ROOT}${PREFIX}/share)
set(desktop_file ${share}/applications/${APP_ID}.desktop)
set(metainfo_file ${share}/metainfo/${APP_ID}.metainfo.xml)

function(require_program variable program debian_package)
    find_program(${variable} ${program})
    if(NOT ${variable})
        message(FATAL_ERROR "${program} is not installed, so this check cannot run. It comes with "
                            "the Debian package ${debian_package}, which ./build.sh installs.")
    endif()
endfunction()

# Runs a validator and fails on a non-zero status or on any error or warning it prints:
# desktop-file-validate reports some errors with status 0. Its lines read "FILE: error: ...",
# appstreamcli's "E: ..." and "W: ...".
function(validate)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    message("${out}")
    if(NOT status EQUAL 0 OR out MATCHES ": (error|warning): " OR out MATCHES "(^|\n) *[EW]: ")
        message(FATAL_ERROR "${ARGV0} refused the installed file (status ${status}).")
    endif()
endfunction()

# The value of a key in the [Desktop Entry] group.
function(desktop_key key variable)
    require_file(${desktop_file})
    file(STRINGS ${desktop_file} lines REGEX "^${key}=")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${desktop_file} has ${count} ${key}= lines, not one.")
    endif()
    string(REGEX REPLACE "^${key}=" "" value "${lines}")
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

function(require_file path)
    if(NOT EXISTS ${path} OR IS_DIRECTORY ${path})
        message(FATAL_ERROR "${path} is not installed.")
    endif()
endfunction()

if(CHECK STREQUAL "tree")
    file(REMOVE_RECURSE ${ROOT})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT}
                            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cmake --install failed (status ${status}).")
    endif()
    foreach(program quavon quavon-render)
        set(path ${ROOT}${PREFIX}/bin/${program})
        execute_process(COMMAND test -f ${path} -a -x ${path} RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${path} is not installed as a program.")
        endif()
    endforeach()

elseif(CHECK STREQUAL "desktop_entry")
    require_program(desktop_file_validate desktop-file-validate desktop-file-utils)
    validate(${desktop_file_validate} ${desktop_file})
    desktop_key(Exec exec)
    string(REGEX MATCH "^[^ ]+" program "${exec}")
    require_file(${ROOT}${PREFIX}/bin/${program})

elseif(CHECK STREQUAL "metainfo")
    require_program(appstreamcli appstreamcli appstream)
    validate(${appstreamcli} validate --no-net ${metainfo_file})
    # The tree check also finds the desktop entry that the metainfo launches.
    validate(${appstreamcli} validate-tree --no-net ${ROOT})

elseif(CHECK STREQUAL "icons")
    desktop_key(Icon icon)
    if(icon MATCHES "^/|\\.(png|svg|xpm)$")
        message(FATAL_ERROR "Icon=${icon} should name a theme icon, not a file.")
    endif()
    set(hicolor ${share}/icons/hicolor)
    require_file(${hicolor}/scalable/apps/${icon}.svg)
    file(STRINGS ${hicolor}/scalable/apps/${icon}.svg svg_root REGEX "<svg ")
    if(NOT svg_root)
        message(FATAL_ERROR "${hicolor}/scalable/apps/${icon}.svg has no <svg> element.")
    endif()
    set(png ${hicolor}/48x48/apps/${icon}.png)
    require_file(${png})
    # A PNG's width and height are the first two fields of its IHDR chunk, at offset 16.
    file(READ ${png} size OFFSET 16 LIMIT 8 HEX)
    if(NOT size STREQUAL "0000003000000030")
        message(FATAL_ERROR "${png} is not 48 x 48 pixels (IHDR size ${size}).")
    endif()

else()
    message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
