# Build conventions shared by every folder.
#
# Layers, lowest first. A library links libraries of lower layers only, and
# libraries of one layer never reach each other:
#
#   platform <- core <- onewire, usbreader, register, datafile, emulator <- reports, service <- app
#
# A new src/ folder gets its place here first; qv_library() refuses a folder
# that has none, and a DEPS entry that is not below it.
set(QV_LAYERS
    "platform"
    "core"
    "onewire usbreader register datafile emulator"
    "reports service"
    "app")

set(QV_WARNINGS -Wall -Wextra -Werror)
if(QV_FUZZ)
    # The regular (gcc) build is the warnings gate; clang's own extra warnings
    # are shown here but must not stop the fuzz run.
    set(QV_WARNINGS -Wall -Wextra)
    # Everything linked into a fuzz target carries the sanitizers' coverage.
    # Undefined behaviour aborts, so the fuzzer reports it as a finding.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

if(QV_SANITIZE AND NOT QV_FUZZ)
    # Memory errors and undefined behaviour stop the program that hits them,
    # so a test that runs into one fails.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

# The layer index of library folder <name>, or -1.
function(_qv_layer_of name out)
    set(index 0)
    foreach(layer ${QV_LAYERS})
        string(REPLACE " " ";" members "${layer}")
        if(name IN_LIST members)
            set(${out} ${index} PARENT_SCOPE)
            return()
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} -1 PARENT_SCOPE)
endfunction()

# Fails the configure step when <user> (a library of layer <rank>) may not link <dep>.
function(_qv_check_dep user folder rank dep window)
    string(REPLACE ";" " <- " layers "${QV_LAYERS}")
    if(dep MATCHES "^Qt6::(.+)$" AND NOT window AND NOT CMAKE_MATCH_1 STREQUAL "Core")
        message(FATAL_ERROR "${user} links ${dep}, but a library outside ui/ links QtCore only: "
                            "code that needs ${dep} goes in src/${folder}/ui/ (${user}_ui).")
    endif()
    if(NOT dep MATCHES "^qv_(.+)$")
        return()
    endif()
    set(base ${CMAKE_MATCH_1})
    if(base MATCHES "^(.+)_ui$")
        if(NOT window)
            message(FATAL_ERROR "${user} links the window library ${dep}; only ui/ libraries may "
                                "(list it in UI_DEPS of src/${folder}/CMakeLists.txt).")
        endif()
        set(base ${CMAKE_MATCH_1})
    endif()
    _qv_layer_of(${base} dep_rank)
    if(dep_rank LESS 0 OR NOT dep_rank LESS rank)
        message(FATAL_ERROR "${user} may not link ${dep}: a library links only libraries of lower "
                            "layers (${layers}).")
    endif()
endfunction()

# Records what the include check needs to know of <target>: the files it owns
# (paths from the source root; a folder ends with /) and what it links.
function(_qv_record target owns deps)
    string(REPLACE ";" " " owns "${owns}")
    string(REPLACE ";" " " deps "${deps}")
    set_property(GLOBAL APPEND PROPERTY QV_MANIFEST "target\t${target}\t${owns}\t${deps}")
endfunction()

# Writes <build>/layers.txt once every folder is configured; the "layers" test
# checks every #include of the recorded files against it.
function(_qv_write_manifest)
    get_property(lines GLOBAL PROPERTY QV_MANIFEST)
    set(text "# Written by cmake/Quorivantel.cmake for tools/check_layers.py.\n")
    set(index 0)
    foreach(layer ${QV_LAYERS})
        string(APPEND text "layer\t${index}\t${layer}\n")
        math(EXPR index "${index} + 1")
    endforeach()
    foreach(line ${lines})
        string(APPEND text "${line}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qv_write_manifest)

# qv_library(NAME <name> [DEPS ...] [UI_DEPS ...] [RESOURCES ...])
#   In src/<name>/CMakeLists.txt. Sources of src/<name>/ (not in ui/) make the
#   library qv_<name>: it links QtCore and DEPS (libraries of lower layers) and
#   nothing else. Sources of src/<name>/ui/ make qv_<name>_ui: it links
#   qv_<name>, Widgets, PrintSupport and UI_DEPS (window libraries of lower
#   layers). A file outside ui/ that reaches for a widget fails to compile.
#   src/<name>/main.cpp is left to the folder's own program.
function(qv_library)
    cmake_parse_arguments(QL "" "NAME" "DEPS;UI_DEPS;RESOURCES" ${ARGN})
    _qv_layer_of(${QL_NAME} rank)
    if(rank LESS 0)
        message(FATAL_ERROR "src/${QL_NAME}/ has no layer: give it one in QV_LAYERS (cmake/Quorivantel.cmake).")
    endif()
    foreach(d ${QL_DEPS})
        _qv_check_dep(qv_${QL_NAME} ${QL_NAME} ${rank} ${d} OFF)
    endforeach()
    foreach(d ${QL_UI_DEPS})
        _qv_check_dep(qv_${QL_NAME}_ui ${QL_NAME} ${rank} ${d} ON)
    endforeach()

    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    set(core_src)
    set(ui_src)
    foreach(f ${all})
        file(RELATIVE_PATH rel ${dir} ${f})
        if(rel MATCHES "^ui/")
            list(APPEND ui_src ${f})
        elseif(NOT rel MATCHES "^main\\.cpp$")
            list(APPEND core_src ${f})
        endif()
    endforeach()
    if(core_src)
        add_library(qv_${QL_NAME} STATIC ${core_src} ${QL_RESOURCES})
        target_include_directories(qv_${QL_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
        target_compile_options(qv_${QL_NAME} PRIVATE ${QV_WARNINGS})
        target_link_libraries(qv_${QL_NAME} PUBLIC Qt6::Core ${QL_DEPS})
        _qv_record(qv_${QL_NAME} src/${QL_NAME}/ "${QL_DEPS}")
    endif()
    if(ui_src)
        add_library(qv_${QL_NAME}_ui STATIC ${ui_src})
        target_include_directories(qv_${QL_NAME}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
        target_compile_options(qv_${QL_NAME}_ui PRIVATE ${QV_WARNINGS})
        set(own)
        if(core_src)
            set(own qv_${QL_NAME})
        endif()
        target_link_libraries(qv_${QL_NAME}_ui PUBLIC ${own} Qt6::Widgets Qt6::PrintSupport ${QL_UI_DEPS})
        _qv_record(qv_${QL_NAME}_ui src/${QL_NAME}/ui/ "${own};${QL_UI_DEPS}")
    endif()
endfunction()

# qv_executable(NAME <target> SOURCES ... LIBS ... [OWNS ...])
#   A program (the application, a benchmark, a tool) linking LIBS only. OWNS
#   names the files whose includes are checked against LIBS (default: SOURCES).
function(qv_executable)
    cmake_parse_arguments(QE "" "NAME" "SOURCES;LIBS;OWNS" ${ARGN})
    add_executable(${QE_NAME} ${QE_SOURCES})
    target_compile_options(${QE_NAME} PRIVATE ${QV_WARNINGS})
    target_link_libraries(${QE_NAME} PRIVATE ${QE_LIBS})
    set(paths ${QE_OWNS})
    if(NOT paths)
        set(paths ${QE_SOURCES})
    endif()
    set(owns)
    foreach(p ${paths})
        get_filename_component(abs ${p} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
        if(IS_DIRECTORY ${abs})
            string(APPEND rel "/")
        endif()
        list(APPEND owns ${rel})
    endforeach()
    _qv_record(${QE_NAME} "${owns}" "${QE_LIBS}")
endfunction()

# qv_test(<folder> LIBS ... [UI_LIBS ...])
#   In tests/CMakeLists.txt, one line per tests/<folder>/. LIBS are the
#   libraries the folder tests (plus the emulators or lower libraries its
#   fixtures use); they may not be window libraries.
#     tests/<folder>/*.cpp    -> test_<folder>: links LIBS, runs under a
#                                QCoreApplication (ctest name <folder>).
#     tests/<folder>/ui/*.cpp -> test_<folder>_ui: links LIBS and UI_LIBS, runs
#                                under a QApplication (ctest name <folder>_ui).
#   Window tests therefore live in tests/<folder>/ui/, as window code lives in
#   src/<folder>/ui/.
function(qv_test folder)
    cmake_parse_arguments(QT "" "" "LIBS;UI_LIBS" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY QV_TEST_FOLDERS ${folder})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    foreach(d ${QT_LIBS})
        if(d MATCHES "_ui$" OR (d MATCHES "^Qt6::" AND NOT d STREQUAL "Qt6::Core"))
            message(FATAL_ERROR "qv_test(${folder}): ${d} is a window library; list it in UI_LIBS "
                                "and put the tests that need it in tests/${folder}/ui/.")
        endif()
    endforeach()
    file(GLOB_RECURSE stray CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(f ${stray})
        file(RELATIVE_PATH rel ${dir} ${f})
        if(NOT rel MATCHES "^(ui/)?[^/]+$")
            message(FATAL_ERROR "tests/${folder}/${rel} would not be built: test sources sit in "
                                "tests/${folder}/ or tests/${folder}/ui/.")
        endif()
    endforeach()
    _qv_add_test(${folder} test_${folder} ${dir} "${QT_LIBS}" qv_test_main)
    _qv_add_test(${folder}_ui test_${folder}_ui ${dir}/ui "${QT_LIBS};${QT_UI_LIBS}" qv_test_main_ui)
endfunction()

function(_qv_add_test name target dir libs main)
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${target} ${srcs})
    target_compile_options(${target} PRIVATE ${QV_WARNINGS})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${libs} qv_test_support ${main} GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE QV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                 QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    _qv_suite_entries(${name} ${target} "${srcs}")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    _qv_record(${target} ${rel}/ "${libs};qv_test_support;${main}")
endfunction()

# One ctest entry per test suite of a program, <name>.<Suite>, so that ctest
# runs a program's suites side by side and no entry grows with the program.
# The suites are the first names of the TEST, TEST_F and TEST_P lines of its
# sources; <name>.others runs whatever they do not name (a suite written some
# other way), so no case is left unrun. Suites listed in
# QV_SUITES_OF_THEIR_OWN get entries of their own from the caller.
# qv_test_entries(<name> <var>) gives a program's entries.
function(_qv_suite_entries name target srcs)
    set(suites)
    foreach(src ${srcs})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
        file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P)\\([A-Za-z0-9_]+,")
        foreach(line ${lines})
            string(REGEX REPLACE "^[A-Z_]+\\(([A-Za-z0-9_]+),.*" "\\1" suite "${line}")
            list(APPEND suites ${suite})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    # The sanitizers' checks make the window tests several times slower.
    set(timeout 300)
    if(QV_SANITIZE)
        set(timeout 1500)
    endif()
    set(entries)
    set(named)
    foreach(suite ${suites})
        # A suite's cases, plain, parameterised (Prefix/Suite.Case/n) or typed.
        set(filter "${suite}.*:*/${suite}.*:${suite}/*:*/${suite}/*")
        string(APPEND named ":${filter}")
        if(suite IN_LIST QV_SUITES_OF_THEIR_OWN)
            continue()
        endif()
        add_test(NAME ${name}.${suite} COMMAND ${target} --gtest_filter=${filter})
        list(APPEND entries ${name}.${suite})
    endforeach()
    string(SUBSTRING "${named}" 1 -1 named)
    add_test(NAME ${name}.others COMMAND ${target} --gtest_filter=-${named})
    list(APPEND entries ${name}.others)
    set_tests_properties(${entries} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout})
    set_property(GLOBAL PROPERTY QV_TEST_ENTRIES_${name} ${entries})
endfunction()

function(qv_test_entries name var)
    get_property(entries GLOBAL PROPERTY QV_TEST_ENTRIES_${name})
    set(${var} ${entries} PARENT_SCOPE)
endfunction()
