# SPDX-License-Identifier: MIT
# lupdate reads C++ only. quavon_write_layout_texts writes `output` as C++ for it: every text of
# the layout and string-table files given that the user reads, each as a QT_TRANSLATE_NOOP under
# the context in which the window looks it up: "Layout<number>" for a layout's caption and
# control texts, "Strings" for the string table. A picture's text (its number) and the font's
# name are left out. The texts are written as they stand between their quotes: the escapes a
# table may hold (\n, \" and \\) mean the same in C++. CMake runs again when a file changes.
function(quavon_write_layout_texts output)
    set(content "// Made by CMake from the layouts and the string table, for lupdate alone.\n")
    foreach(table IN LISTS ARGN)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
        get_filename_component(name "${table}" NAME_WE)
        if(table MATCHES "\\.layout$")
            set(context "Layout${name}")
        else()
            set(context "Strings")
        endif()
        file(READ "${table}" text)
        # CMake's lists are split at semicolons; a text may hold one.
        string(REPLACE ";" "@semicolon@" text "${text}")
        string(REPLACE "\n" ";" lines "${text}")
        foreach(line IN LISTS lines)
            # kind, id, then the quoted text (in the string table: number, then the text)
            if(line MATCHES "^[ \t]*([a-z]+[ \t]+)?([^ \t\"#]+)[ \t]+\"(([^\"\\\\]|\\\\.)*)\"")
                set(kind "${CMAKE_MATCH_1}")
                string(STRIP "${kind}" kind)
                set(words "${CMAKE_MATCH_3}")
                if(words STREQUAL "" OR kind STREQUAL "font" OR kind STREQUAL "picture")
                    continue()
                endif()
                string(REPLACE "@semicolon@" ";" words "${words}")
                string(APPEND content "QT_TRANSLATE_NOOP(\"${context}\", \"${words}\");\n")
            endif()
        endforeach()
    endforeach()
    # Written only when it changed, so that nothing that reads it is made again for nothing.
    set(old "")
    if(EXISTS "${output}")
        file(READ "${output}" old)
    endif()
    if(NOT old STREQUAL content)
        file(WRITE "${output}" "${content}")
    endif()
endfunction()
