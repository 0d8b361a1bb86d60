# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` (or plain `cpack`) in a build folder makes
# tavrin_VERSION_ARCH.deb from the install rules. The dependencies come from the libraries the
# programs link (dpkg-shlibdeps, Debian package dpkg-dev), plus what Qt loads at run time; the
# programs are stripped. tests/install/check_package.sh builds, unpacks and runs it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VENDOR "The Tavrin developers")
set(CPACK_PACKAGE_CONTACT "The Tavrin developers <maintainers@tavrin.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MP3 tag editor for many files at once")
set(CPACK_PACKAGE_DESCRIPTION
"Tavrin lists every MP3 file of a folder tree in two lists, the ID3v1.1 tags
and the ID3v2 tags, each with the MPEG audio properties, and edits them one by
one or hundreds at once: mass tagging, tags from file and folder names,
renaming and sorting files into folders from their tags, copying and
synchronizing the two tag versions, removing tags, fixing letter case, lyrics
and cover pictures, and exporting the lists.

Every change to a file leaves either the old or the new file after a crash,
and every batch can be undone. tavrin-cli runs the same operations from the
command line.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TAVRIN_BUILD_GUI)
  # Qt finds its platform plugins (X11, Wayland) at run time: no library links them.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # F1 hands the help pages to the desktop's browser.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()
# import --clipboard reads the clipboard with one of these.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wl-clipboard | xclip | xsel")

# A source archive (cpack --config CPackSourceConfig.cmake) leaves out builds and git.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/build-[^/]*/" "/\\\\.git/" "/\\\\.git$")

include(CPack)
