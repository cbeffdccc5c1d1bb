# Build conventions shared by every folder.
#
# qv_library(NAME <name> [DEPS ...] [UI_DEPS ...])
#   Sources of src/<name>/ (not in ui/) make the library qv_<name>, which may
#   link QtCore only. Sources of src/<name>/ui/ make qv_<name>_ui, which links
#   Widgets. A core file that reaches for a widget therefore fails to link.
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

function(qv_library)
    cmake_parse_arguments(QL "" "NAME" "DEPS;UI_DEPS;RESOURCES" ${ARGN})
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
    endif()
endfunction()

# qv_test(<folder> [DEPS ...]): one test program per tests/<folder>/, all its *.cpp.
function(qv_test folder)
    cmake_parse_arguments(QT "" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    set(target test_${folder})
    add_executable(${target} ${srcs})
    target_compile_options(${target} PRIVATE ${QV_WARNINGS})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE qv_test_support ${QT_DEPS} GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE QV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                 QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${folder} COMMAND ${target})
    set_tests_properties(${folder} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
