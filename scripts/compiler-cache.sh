# Sourced by the build scripts. compiler_cache_option <checkout> prints the CMake option that compiles through
# ccache, with paths taken relative to the checkout, so that two build folders side by side in it (the test build
# and a release build of another version, say) share every object whose source and flags are the same.
# Prints nothing when ccache is missing.
compiler_cache_option() {
    command -v ccache >/dev/null || return 0
    printf '%s\n' "-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$1;CCACHE_NOHASHDIR=true;ccache"
}
