# SPDX-License-Identifier: MIT
# Read by cpack before it builds the package. Without dpkg-shlibdeps CPack would only warn and
# write a package that depends on none of the libraries the programs link.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(QUAVON_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT QUAVON_DPKG_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps is missing; it works out the package's Depends. "
                            "Install the Debian package dpkg-dev.")
    endif()
endif()
