# What the plug-in is made of, for both builds: against the host (plugin/CMakeLists.txt) and
# against a Qt Creator plug-in development package (TESSELO_QTC_SDK). scripts/check-includes
# reads the folder list below too.

# The folders of the plug-in's C++ sources.
set(TESSELO_PLUGIN_DIRS plugin llmcore providers templates completion ChatView settings diagnostics settingsui)

# tesselo_plugin_sources(<var>): every .h and .cpp of those folders.
function(tesselo_plugin_sources var)
    set(globs)
    foreach(dir ${TESSELO_PLUGIN_DIRS})
        list(APPEND globs ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    set(${var} ${sources} PARENT_SCOPE)
endfunction()

# tesselo_chatview_sources(<var>): the C++ files of the chat view library, TesseloChatView: the
# chat's Qt Quick surface and its entry point, chatwidgetfactory.cpp. All else of the folders
# above, the chat's model and client included, is the plug-in library's and needs no Qt Quick.
function(tesselo_chatview_sources var)
    set(files)
    foreach(name chatwidget chatrootview chatutils chatwidgetfactory)
        list(APPEND files ${PROJECT_SOURCE_DIR}/ChatView/${name}.cpp ${PROJECT_SOURCE_DIR}/ChatView/${name}.h)
    endforeach()
    list(APPEND files ${PROJECT_SOURCE_DIR}/ChatView/chatviewtypes.h)
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# tesselo_chatview_qml_files(<var>): the chat view's documents. They keep their places under
# ChatView/qml/, which the module's qmldir names.
function(tesselo_chatview_qml_files var)
    set(dir ${PROJECT_SOURCE_DIR}/ChatView/qml)
    set(files
        ${dir}/RootItem.qml
        ${dir}/ChatItem.qml
        ${dir}/Badge.qml
        ${dir}/dialog/CodeBlock.qml
        ${dir}/dialog/TextBlock.qml)
    foreach(file ${files})
        file(RELATIVE_PATH alias ${PROJECT_SOURCE_DIR}/ChatView ${file})
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
    endforeach()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# tesselo_plugin_metadata(<output> DEPENDENCIES <id>...)
# Fills plugin/Tesselo.json.in as the platform's add_qtc_plugin does: its own variables, and the
# "Dependencies" list (every id at the host's version) in place of ${IDE_PLUGIN_DEPENDENCIES}.
function(tesselo_plugin_metadata output)
    cmake_parse_arguments(ARG "" "" "DEPENDENCIES" ${ARGN})
    set(entries)
    foreach(id ${ARG_DEPENDENCIES})
        list(APPEND entries "        { \"Id\" : \"${id}\", \"Version\" : \"${TESSELO_HOST_VERSION}\" }")
    endforeach()
    list(JOIN entries ",\n" joined)
    set(IDE_PLUGIN_DEPENDENCIES "\"Dependencies\" : [\n${joined}\n    ]")
    configure_file(${PROJECT_SOURCE_DIR}/plugin/Tesselo.json.in ${output})
endfunction()
