# The Debian package (scripts/package runs CPack on a build). Its Depends are what dpkg-shlibdeps finds the
# program linked against, plus what it loads at run time that no linker sees: the QML modules its screens
# import and Qt's SVG plugins for the icons.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumarquill)
set(CPACK_PACKAGE_VERSION ${LUMARQUILL_VERSION})
set(CPACK_PACKAGE_VENDOR ${LUMARQUILL_COMPANY_NAME})
set(CPACK_PACKAGE_CONTACT "${LUMARQUILL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMARQUILL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://lumarquill.app)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "personal library of prompts for AI chat tools
Lumarquill keeps a personal library of prompts for AI chat tools. Search it,
filter it by tags and favourites, page through it and copy a prompt with one
click; templates with {name} placeholders are filled in at copy time. Prompts
are created, edited, duplicated and deleted in the window, and the whole
library can be exported and imported as JSON. The interface is in English and
Chinese.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qt-labs-platform, qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel, libqt6svg6")
# Chinese and emoji glyphs in prompts, Qt's own texts in Chinese, and Qt's Wayland platform: without it Qt falls
# back to X11 on a Wayland desktop (through XWayland, blurry at fractional scales), so it is recommended rather
# than required, which keeps X11-only systems free of it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji, qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# No maintainer scripts: installing and removing the package touches nothing outside its own files, and never
# the user's library, logs or settings.
include(CPack)
