# SPDX-License-Identifier: MIT
# One check of the installed tree, run as cmake -DCHECK=... -P InstallChecks.cmake with ROOT (the
# DESTDIR), PREFIX and APP_ID; the tree check also needs BUILD_DIR, the package check BUILD_DIR,
# PACKAGE_DIR, ALLOWED (the lintian tags that cannot be helped, ";"-separated) and QT_PRIVATE
# (whether the programs use Qt's private API).
cmake_minimum_required(VERSION 3.25)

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
        require_file(${share}/man/man1/${program}.1.gz)
    endforeach()
    require_file(${share}/doc/quavon/copyright)
    require_file(${share}/doc/quavon/changelog.gz)

elseif(CHECK STREQUAL "desktop_entry")
    require_program(desktop_file_validate desktop-file-validate desktop-file-utils)
    validate(${desktop_file_validate} ${desktop_file})
    desktop_key(Exec exec)
    string(REGEX MATCH "^[^ ]+" program "${exec}")
    require_file(${ROOT}${PREFIX}/bin/${program})
    # The launcher shows that the program is starting until its window maps.
    desktop_key(StartupNotify startup_notify)
    if(NOT startup_notify STREQUAL "true")
        message(FATAL_ERROR "StartupNotify=${startup_notify}, not true.")
    endif()
    # A file manager offers the program for a WAV file and hands it over as one path.
    desktop_key(MimeType types)
    string(REPLACE "\\;" "," types "${types}") # the list as one word
    if(NOT types STREQUAL "audio/x-wav,audio/wav,audio/vnd.wave," OR NOT exec MATCHES " %f$")
        message(FATAL_ERROR "${desktop_file} does not take WAV files: MimeType=${types}, "
                            "Exec=${exec}")
    endif()
    # What a German desktop shows of it in its menus and searches.
    foreach(key GenericName Comment Keywords)
        file(STRINGS ${desktop_file} german REGEX "^${key}\\[de\\]=.")
        if(NOT german)
            message(FATAL_ERROR "${desktop_file} has no German ${key}.")
        endif()
    endforeach()

elseif(CHECK STREQUAL "metainfo")
    require_program(appstreamcli appstreamcli appstream)
    validate(${appstreamcli} validate --no-net ${metainfo_file})
    # Of the pedantic notes only the one that the reverse-DNS id, with its capitals, brings.
    execute_process(COMMAND ${appstreamcli} validate --pedantic --no-net ${metainfo_file}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX MATCHALL "(^|\n) *[EWIP]: [^\n]*" notes "${out}")
    list(FILTER notes EXCLUDE REGEX "cid-contains-uppercase-letter")
    if(notes)
        message(FATAL_ERROR "appstreamcli --pedantic has more to say:${notes}")
    endif()
    # A German software centre shows a German summary and description.
    file(READ ${metainfo_file} metainfo)
    if(NOT metainfo MATCHES "<summary xml:lang=\"de\">" OR NOT metainfo MATCHES "<p xml:lang=\"de\">")
        message(FATAL_ERROR "${metainfo_file} has no German summary and description.")
    endif()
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
    # Every size of the window icon, each in the folder of its size.
    foreach(pixels 16 24 32 48 64 128 256)
        set(png ${hicolor}/${pixels}x${pixels}/apps/${icon}.png)
        require_file(${png})
        # A PNG's width and height are the first two fields of its IHDR chunk, at offset 16.
        file(READ ${png} size OFFSET 16 LIMIT 8 HEX)
        math(EXPR hex "${pixels}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" hex "${hex}")
        string(LENGTH "${hex}" digits)
        math(EXPR zeros "8 - ${digits}")
        string(REPEAT "0" ${zeros} padding)
        if(NOT size STREQUAL "${padding}${hex}${padding}${hex}")
            message(FATAL_ERROR "${png} is not ${pixels} x ${pixels} pixels (IHDR size ${size}).")
        endif()
    endforeach()
    # And no size of a folder that the window icon does not come in.
    file(GLOB sized RELATIVE ${hicolor} ${hicolor}/*x*/apps/${icon}.png)
    list(LENGTH sized count)
    if(NOT count EQUAL 7)
        message(FATAL_ERROR "hicolor holds the icon in ${count} sizes: ${sized}")
    endif()

elseif(CHECK STREQUAL "package")
    find_program(lintian lintian)
    if(NOT lintian)
        # The test's SKIP_REGULAR_EXPRESSION.
        message("lintian is not installed (Debian package lintian): skipped.")
        return()
    endif()
    file(REMOVE_RECURSE ${PACKAGE_DIR})
    execute_process(COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${PACKAGE_DIR}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    file(GLOB package ${PACKAGE_DIR}/*.deb)
    if(NOT status EQUAL 0 OR NOT package)
        message(FATAL_ERROR "cpack made no package (status ${status}):\n${out}")
    endif()
    # A build on Qt's private API runs only with the Qt it was built with: the package names the
    # ABI that the installed Qt core library provides (where dpkg installed it), and otherwise
    # none.
    execute_process(COMMAND dpkg-deb --field ${package} Depends OUTPUT_VARIABLE depends
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(QT_PRIVATE)
        execute_process(COMMAND dpkg-query --show "--showformat=\${Provides}" libqt6core6
                        RESULT_VARIABLE status OUTPUT_VARIABLE provides ERROR_QUIET)
        string(REGEX MATCH "qt6-base-abi \\(= [^)]+\\)" abi "${provides}")
        string(FIND "${depends}" "${abi}" at)
        if(status EQUAL 0 AND abi AND at EQUAL -1)
            message(FATAL_ERROR "The package does not depend on ${abi}, the installed Qt's, "
                                "but on: ${depends}")
        endif()
    elseif(depends MATCHES "qt6-base-abi")
        message(FATAL_ERROR "The package depends on Qt's ABI without using its private API: "
                            "${depends}")
    endif()
    # Every tag, the informational and pedantic ones too; its note about running as root aside.
    execute_process(COMMAND ${lintian} --pedantic --display-info ${package}
                    OUTPUT_VARIABLE out ERROR_VARIABLE ignored)
    message("${out}")
    string(REGEX MATCHALL "[A-Z]: [^\n]*" tags "${out}")
    set(unexpected)
    foreach(tag IN LISTS tags)
        string(REGEX REPLACE "^[A-Z]: [^ ]+: " "" what "${tag}")
        if(tag MATCHES "^[EW]: " OR NOT what IN_LIST ALLOWED)
            list(APPEND unexpected "${tag}")
        endif()
    endforeach()
    if(unexpected)
        list(JOIN unexpected "\n  " shown)
        message(FATAL_ERROR "lintian has more to say about ${package}:\n  ${shown}")
    endif()

else()
    message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
