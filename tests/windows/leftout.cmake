# The tests that are not run on Windows, each with the reason: whole programs, and single functions of a program
# as program::function. Everything else runs under Wine through scripts/windows/test, which prints this table
# beside the results. What the end-to-end programs prove of the Linux build, the Windows leg's own start of
# lumarquill.exe proves of it there. Functions whose subject Windows has not (Unix file modes, the XDG runtime
# folder, control characters in file names) skip themselves there and say why.
set(LUMARQUILL_WINDOWS_LEFT_OUT
    tst_smoke "starts the Linux executable on an X server (xcb), while the Windows leg starts lumarquill.exe under Wine instead"
    tst_window "reads the X11 window's class, title and icon through xcb and the desktop entry, which Windows has not"
    tst_windowplace "places the window through an X11 window manager"
    tst_quickpicker "drives the global shortcut through an X key grab and reads the X clipboard with xclip"
    tst_closewindow "closes the window through an X11 window manager"
    tst_commandline "checks the Linux executable's command line on an X server, while the Windows leg runs lumarquill.exe --version and --help"
    tst_secondlaunch "isolates two libraries by HOME and the XDG folders, while the Windows leg starts a second lumarquill.exe on the same library"
    tst_releaseloop "cuts and installs the Linux .run installer"
    tst_twomachines "starts the Linux executable on a library in the XDG data folder, while tst_conflictcopies and tst_historypage take conflict copies in through the same store there"
    tst_importfromwindow "drives the file chooser and an XDND drag from another X client with xdotool on an X server with openbox"
    # Single test functions (program::function), left out by tests/windows/run-isolated.sh.
    tst_updateservice::upgradeRunsTheSignedInstaller "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::untrustedInstallerNeverRuns "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::failedDownload "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::oneDownloadAtATime "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::eachDownloadInAPrivateFolder "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::builtInKeyComesFirst "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::certificateAuthoritiesFromTheSettings "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::installedVersionIsNotOfferedAgain "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)"
    tst_updateservice::downloadEndsByDeadlineOrCancel "needs a TLS server on 127.0.0.1, which Wine's Schannel cannot be (the handshake fails in its GnuTLS)")

set(LUMARQUILL_WINDOWS_LEFT_OUT_NAMES)
set(_table "")
list(LENGTH LUMARQUILL_WINDOWS_LEFT_OUT _length)
math(EXPR _last "${_length} - 1")
foreach(_index RANGE 0 ${_last} 2)
    math(EXPR _reason_index "${_index} + 1")
    list(GET LUMARQUILL_WINDOWS_LEFT_OUT ${_index} _name)
    list(GET LUMARQUILL_WINDOWS_LEFT_OUT ${_reason_index} _reason)
    list(APPEND LUMARQUILL_WINDOWS_LEFT_OUT_NAMES ${_name})
    string(APPEND _table "${_name}\t${_reason}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/windows-left-out.tsv "${_table}")
