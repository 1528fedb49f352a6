# The man page and xscreensaver's settings file under the prefix (the programs, the
# art and the dialog's help page have their rules beside their targets), and the
# Debian package made from all of it by `cpack -G DEB`.

include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/dist/daubery.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET daubery-config)
    install(FILES ${CMAKE_SOURCE_DIR}/dist/daubery-config.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# xscreensaver's settings program reads <command>.xml from here.
install(FILES ${CMAKE_SOURCE_DIR}/dist/daubery.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
# mate-screensaver (and xfce4-screensaver) list the savers that have an entry here,
# and look their commands up in the screen savers' own folder only: a link there
# lets them find the program.
install(FILES ${CMAKE_SOURCE_DIR}/dist/daubery.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(CODE "
    set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
    file(MAKE_DIRECTORY \"\${folder}\")
    file(CREATE_LINK ../../${CMAKE_INSTALL_BINDIR}/daubery \"\${folder}/daubery\" SYMBOLIC)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME daubery)
set(CPACK_PACKAGE_VENDOR "Daubery")
set(CPACK_PACKAGE_CONTACT "Daubery developers <daubery@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver that paints pictures stroke by stroke")
# CPackDeb puts the summary on the Description line and indents the text below it
# itself; the text is one string (a CMake list would be joined with semicolons).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Daubery replays painting macros, the recorded brush strokes, fills,\n\
gradients and masks of pictures being made, with its own image engine.\n\
It runs as an xscreensaver hack, full screen, or in a window, and its\n\
tools render, inspect and write macros.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The library dependencies come from the programs themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, ffmpeg")
set(CPACK_STRIP_FILES ON)
include(CPack)

if(DAUBERY_TESTS)
    # Builds the package from this build folder and tries it on a throw-away root.
    add_test(NAME Package.InstallsAndRemovesCleanly
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-package.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(Package.InstallsAndRemovesCleanly PROPERTIES TIMEOUT 300)
    # The man page against the program's help texts, and both man pages through groff.
    add_test(NAME Dist.ManPageCoversTheHelp
             COMMAND ${CMAKE_SOURCE_DIR}/tests/dist/man_page_test.sh $<TARGET_FILE:daubery>
                     ${CMAKE_SOURCE_DIR}/dist/daubery.1 ${CMAKE_SOURCE_DIR}/dist/daubery-config.1)
    # The screensaver entry as the desktop's tools read it, and as mate-screensaver
    # starts the program of this build folder from it.
    add_test(NAME Package.ScreensaverEntryIsValid
             COMMAND sh -c "command -v desktop-file-validate >/dev/null || exit 77; desktop-file-validate --no-hints \"$0\""
                     ${CMAKE_SOURCE_DIR}/dist/daubery.desktop)
    set_tests_properties(Package.ScreensaverEntryIsValid PROPERTIES SKIP_RETURN_CODE 77)
    add_test(NAME Package.MateScreensaverStartsAndStopsDaubery
             COMMAND ${CMAKE_SOURCE_DIR}/tests/x11/mate_test.sh ${CMAKE_SOURCE_DIR}/dist/daubery.desktop
                     $<TARGET_FILE:daubery> ${CMAKE_BINARY_DIR}/art/primaries.bcm)
    set_tests_properties(Package.MateScreensaverStartsAndStopsDaubery PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
