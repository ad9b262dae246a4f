# The fuzz targets and the sources of the parsers they reach. Included by fuzz/CMakeLists.txt (the libFuzzer
# build) and by tests/CMakeLists.txt (the corpora replayed as tests). Every target is fuzz/fuzz_<name>.cpp with
# its seed corpus in fuzz/corpus/<name>/.
set(LUMARQUILL_FUZZ_TARGETS promptdocument minisignpublickey minisignsignature versionfromaddress installerfilename
    templatevariables timestamp libraryformats)

# The parsers are plain functions over text: no event loop, no coroutines, no files. The libFuzzer build compiles
# only these, with every sanitizer, instead of the whole core.
set(LUMARQUILL_FUZZ_PARSER_SOURCES
    model/jsonreading.cpp model/jsonwriter.cpp model/prompt.cpp model/promptid.cpp model/promptjson.cpp
    model/templatevariables.cpp model/timestamp.cpp platform/hugepages.cpp store/promptdocument.cpp
    services/installerfilename.cpp services/minisignpublickey.cpp services/minisignsignature.cpp
    services/versionfromaddress.cpp model/tagtext.cpp store/formats/formatcommon.cpp store/formats/csvformat.cpp
    store/formats/markdownformat.cpp store/formats/espansoformat.cpp store/formats/yamlsubset.cpp store/formats/ziparchive.cpp)
list(TRANSFORM LUMARQUILL_FUZZ_PARSER_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/)

# Inputs up to 1 MB: enough for a library of a few thousand prompts or a deeply nested paste.
set(LUMARQUILL_FUZZ_MAX_LEN 1048576)
