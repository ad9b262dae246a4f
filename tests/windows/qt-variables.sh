# Sourced by the Windows test scripts. Wine keeps the Unix side's QT_* variables from Windows programs (so that a
# Linux Qt's settings do not reach a Windows Qt); it passes WINEQT_* on to them as QT_*. Call
# pass_qt_variables_to_wine after the last QT_* export.
pass_qt_variables_to_wine() {
    local name
    for name in $(compgen -e); do
        case "$name" in
        QT_*) export "WINE$name=${!name}" ;;
        esac
    done
}
